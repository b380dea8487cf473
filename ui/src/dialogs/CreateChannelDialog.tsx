import { useId, useState, type FormEvent } from "react";
import { useStore, useStoreOperations } from "../store/StoreProvider";
import { Modal } from "../views/shared/Modal";
import { channelNameError, normalizeChannelName } from "./channelName";
import { DialogFooter } from "./DialogFooter";
import { TextField } from "./TextField";

export interface CreateChannelDialogProps {
  onClose: () => void;
  onCreated: (channelId: string) => void;
}

/** Adds a channel whose only member is the current user; Enter in either field submits. */
export function CreateChannelDialog({ onClose, onCreated }: CreateChannelDialogProps) {
  const channels = useStore((state) => state.channels);
  const currentUserId = useStore((state) => state.currentUserId);
  const { addChannel } = useStoreOperations();
  const [name, setName] = useState("");
  const [topic, setTopic] = useState("");
  const [isPrivate, setIsPrivate] = useState(false);
  const [error, setError] = useState("");
  const nameCaptionId = useId();

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const normalized = normalizeChannelName(name);
    const refusal = channelNameError(normalized, channels);
    if (refusal) {
      setError(refusal);
      return;
    }
    const channel = addChannel({
      name: normalized,
      topic: topic.trim(),
      isPrivate,
      memberIds: [currentUserId],
    });
    onCreated(channel.id);
  };

  return (
    <Modal title="Create a channel" onClose={onClose}>
      <form className="user-form" onSubmit={submit} noValidate>
        <label>
          <span id={nameCaptionId}>Name</span>
          <span className="prefixed-input">
            <span aria-hidden="true">#</span>
            <input
              type="text"
              value={name}
              placeholder="marketing"
              aria-labelledby={nameCaptionId}
              autoFocus
              autoComplete="off"
              spellCheck={false}
              onChange={(event) => setName(event.target.value)}
            />
          </span>
        </label>
        <TextField
          label={
            <>
              Topic <span className="muted">(optional)</span>
            </>
          }
          value={topic}
          placeholder="What's this channel about?"
          onChange={setTopic}
        />
        <label className="checkbox-row">
          <input type="checkbox" checked={isPrivate} onChange={(event) => setIsPrivate(event.target.checked)} />
          <span>Make private</span>
        </label>
        <DialogFooter error={error} onCancel={onClose} primaryLabel="Create" />
      </form>
    </Modal>
  );
}
