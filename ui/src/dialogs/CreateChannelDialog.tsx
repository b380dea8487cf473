/** Stand-in until the dialog lands. */
export function CreateChannelDialog({ onClose }: { onClose: () => void; onCreated: (channelId: string) => void }) {
  return <button onClick={onClose}>Close</button>;
}
