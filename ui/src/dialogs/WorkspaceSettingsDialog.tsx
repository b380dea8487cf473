/** Stand-in until the dialog lands. */
export function WorkspaceSettingsDialog({ onClose }: { onClose: () => void }) {
  return <button onClick={onClose}>Close</button>;
}
