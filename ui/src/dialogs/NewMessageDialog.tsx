/** Stand-in until the dialog lands. */
export function NewMessageDialog({ onClose }: { onClose: () => void; onStart: (memberIds: string[]) => void }) {
  return <button onClick={onClose}>Close</button>;
}
