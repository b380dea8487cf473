import { useId, useState } from "react";
import { useStore, useStoreOperations } from "../store/StoreProvider";
import { Modal } from "../views/shared/Modal";
import { WorkspaceLogo } from "../views/shared/WorkspaceLogo";
import { DialogFooter } from "./DialogFooter";
import { ImageEditorActions } from "./ImageEditorActions";
import { LOGO_MESSAGES, useImageUpload } from "./imageUpload";
import { TextField } from "./TextField";
import { workspaceLogo } from "../store/records";

// A no-break space keeps "2 MB" together.
const LOGO_HINT =
  "PNG, JPG, or SVG up to 2\u00a0MB. With no logo, the workspace shows an initials tile. Stored locally in your browser.";

export interface WorkspaceSettingsDialogProps {
  onClose: () => void;
}

/**
 * Edits the workspace's name and logo, held here until "Save". It is not a
 * form: Enter in the name field saves nothing.
 */
export function WorkspaceSettingsDialog({ onClose }: WorkspaceSettingsDialogProps) {
  const workspace = useStore((state) => state.workspace);
  const { setWorkspace } = useStoreOperations();
  const [name, setName] = useState(workspace.name);
  const [logo, setLogo] = useState<string | null>(() => workspaceLogo(workspace) || null);
  const [error, setError] = useState("");
  const uploadLogo = useImageUpload(LOGO_MESSAGES, setLogo, setError);
  const logoLabelId = useId();

  const save = () => {
    setWorkspace({ name: name.trim() || "Untitled workspace", logo });
    onClose();
  };

  return (
    <Modal title="Workspace settings" onClose={onClose}>
      <div className="user-form">
        <TextField label="Workspace name" value={name} placeholder="Fernwick HQ" autoFocus onChange={setName} />
        <div className="field-label" role="group" aria-labelledby={logoLabelId}>
          <span id={logoLabelId}>Logo</span>
          <div className="logo-editor">
            <WorkspaceLogo name={name === "" ? "?" : name} logo={logo} size={64} />
            <ImageEditorActions
              hasImage={logo !== null}
              uploadText="Upload image"
              replaceText="Replace image"
              onUpload={() => void uploadLogo()}
              onRemove={() => setLogo(null)}
            />
          </div>
        </div>
        <p className="muted logo-hint">{LOGO_HINT}</p>
        <DialogFooter error={error} onCancel={onClose} primaryLabel="Save" onPrimary={save} />
      </div>
    </Modal>
  );
}
