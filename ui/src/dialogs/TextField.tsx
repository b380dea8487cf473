import type { ReactNode } from "react";

export interface TextFieldProps {
  label: ReactNode;
  value: string;
  placeholder: string;
  onChange: (value: string) => void;
  autoFocus?: boolean;
  spellCheck?: boolean;
}

/** A labelled one-line text field of a dialog form: the label text above the field. */
export function TextField({ label, value, placeholder, onChange, autoFocus = false, spellCheck }: TextFieldProps) {
  return (
    <label>
      <span>{label}</span>
      <input
        type="text"
        value={value}
        placeholder={placeholder}
        autoFocus={autoFocus}
        autoComplete="off"
        spellCheck={spellCheck}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}
