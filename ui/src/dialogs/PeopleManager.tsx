/** Stand-in until the dialog lands. */
export function PeopleManager({ onClose }: { initialMode: "list" | "add"; onClose: () => void }) {
  return <button onClick={onClose}>Close</button>;
}
