import { useId, type ReactNode } from "react";

export interface TextFieldProps {
  label: ReactNode;
  value: string;
  placeholder: string;
  onChange: (value: string) => void;
  autoFocus?: boolean;
  spellCheck?: boolean;
}

/**
 * A labelled one-line text field of a dialog form: the label text above the
 * field. The field is named by the caption alone: a name taken from the whole
 * label element would carry the field's own text or placeholder in some engines.
 */
export function TextField({ label, value, placeholder, onChange, autoFocus = false, spellCheck }: TextFieldProps) {
  const captionId = useId();
  return (
    <label>
      <span id={captionId}>{label}</span>
      <input
        type="text"
        value={value}
        placeholder={placeholder}
        aria-labelledby={captionId}
        autoFocus={autoFocus}
        autoComplete="off"
        spellCheck={spellCheck}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}
