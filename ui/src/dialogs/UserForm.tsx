import { useId, useState, type FormEvent } from "react";
import type { StoredUser, UserStatus } from "../store/model";
import { AVATAR_COLORS, randomAvatarColor } from "../store/model";
import { isImageDataUrl } from "../views/shared/image";
import { initialsOf } from "../views/shared/text";
import { DialogFooter } from "./DialogFooter";
import { ImageEditorActions } from "./ImageEditorActions";
import { PHOTO_MESSAGES, useImageUpload } from "./imageUpload";
import { TextField } from "./TextField";
import { userText } from "../store/records";
import { STATUS_OPTIONS, statusLabel, userFieldsFrom, type UserFields } from "./userFields";

export interface UserFormProps {
  /** The user being edited; none for a new user. */
  initial?: StoredUser;
  submitLabel: string;
  onSubmit: (fields: UserFields) => void;
  onCancel: () => void;
}

const PREVIEW_SIZE = 56;

/**
 * Entries start from `initial`, or empty for a new user; a field the record
 * lacks (or holds as something other than text) starts empty as well.
 */
function initialEntries(initial: StoredUser | undefined) {
  const status = userText(initial, "status");
  const color = userText(initial, "avatarColor");
  const photo = userText(initial, "avatar");
  return {
    fullName: userText(initial, "displayName"),
    userName: userText(initial, "name"),
    title: userText(initial, "title"),
    status: status !== "" ? status : "active",
    avatarColor: color !== "" ? color : randomAvatarColor(),
    photo: photo !== "" ? photo : null,
  };
}

/** The fields of a user, with a photo or a colour behind the initials. Enter in a text field submits. */
export function UserForm({ initial, submitLabel, onSubmit, onCancel }: UserFormProps) {
  const [start] = useState(() => initialEntries(initial));
  const [fullName, setFullName] = useState(start.fullName);
  const [userName, setUserName] = useState(start.userName);
  const [title, setTitle] = useState(start.title);
  const [status, setStatus] = useState(start.status);
  const [avatarColor, setAvatarColor] = useState(start.avatarColor);
  const [photo, setPhoto] = useState<string | null>(start.photo);
  const [error, setError] = useState("");
  const uploadPhoto = useImageUpload(PHOTO_MESSAGES, setPhoto, setError);
  const photoLabelId = useId();
  const colorLabelId = useId();
  const statusLabelId = useId();

  // An imported status outside the three stays selectable, so saving other changes keeps it.
  const statuses: string[] = STATUS_OPTIONS.includes(status as UserStatus) ? [...STATUS_OPTIONS] : [...STATUS_OPTIONS, status];
  const previewInitials = fullName !== "" ? initialsOf(fullName) : userName !== "" ? initialsOf(userName) : "?";
  const shownPhoto = isImageDataUrl(photo) ? photo : null;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const result = userFieldsFrom({ fullName, userName, title, status, avatarColor, photo });
    if ("error" in result) setError(result.error);
    else onSubmit(result.fields);
  };

  return (
    <form className="user-form" onSubmit={submit} noValidate>
      <TextField label="Full name" value={fullName} placeholder="Tamsin Vale" autoFocus onChange={setFullName} />
      <TextField label="Username" value={userName} placeholder="tamsin" spellCheck={false} onChange={setUserName} />
      <TextField label="Title" value={title} placeholder="Engineering Lead" onChange={setTitle} />
      <label>
        <span id={statusLabelId}>Status</span>
        <select value={status} aria-labelledby={statusLabelId} onChange={(event) => setStatus(event.target.value)}>
          {statuses.map((value) => (
            <option key={value} value={value}>
              {statusLabel(value)}
            </option>
          ))}
        </select>
      </label>
      <div className="field-label" role="group" aria-labelledby={photoLabelId}>
        <span id={photoLabelId}>Photo</span>
        <div className="logo-editor">
          <span
            className="avatar"
            style={{
              width: PREVIEW_SIZE,
              height: PREVIEW_SIZE,
              borderRadius: 12,
              fontSize: 22,
              // backgroundColor takes colours only, so an imported value cannot pull in an image.
              backgroundColor: shownPhoto ? "transparent" : avatarColor,
            }}
            data-initials={shownPhoto ? undefined : previewInitials}
          >
            {shownPhoto && (
              <img className="avatar-img" src={shownPhoto} alt={fullName} style={{ borderRadius: 12 }} draggable={false} />
            )}
          </span>
          <ImageEditorActions
            hasImage={photo !== null}
            uploadText="Upload photo"
            replaceText="Replace photo"
            onUpload={() => void uploadPhoto()}
            onRemove={() => setPhoto(null)}
          />
        </div>
      </div>
      <div className="field-label" role="group" aria-labelledby={colorLabelId}>
        <span id={colorLabelId}>Avatar color {photo !== null && <span className="muted">(used if no photo)</span>}</span>
        <div className="swatches">
          {AVATAR_COLORS.map((color) => (
            <button
              key={color}
              type="button"
              className={color === avatarColor ? "swatch selected" : "swatch"}
              style={{ backgroundColor: color }}
              aria-label={`Color ${color}`}
              aria-pressed={color === avatarColor}
              onClick={() => setAvatarColor(color)}
            />
          ))}
        </div>
      </div>
      <DialogFooter error={error} onCancel={onCancel} primaryLabel={submitLabel} />
    </form>
  );
}
