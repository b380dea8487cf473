import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { ConversationRef } from "../../store/model";
import { messageList, usersById } from "../../store/records";
import { useStore, useStoreOperations } from "../../store/StoreProvider";
import { Avatar } from "../shared/Avatar";
import { Composer } from "./Composer";
import { ConversationHeader, ConversationTabs } from "./ConversationHeader";
import { describeConversation } from "./conversationInfo";
import { PICKER_SELECTOR } from "./EmojiPicker";
import { nextListModel, type ListModel } from "./listModel";
import { MessageList } from "./MessageList";
import { ADD_REACTION_ATTRIBUTE, type RowActions } from "./MessageRow";

/** Which row the pointer is over, which is being edited and which has its picker open, for one key. */
interface Interaction {
  key: string;
  pointer: string | null;
  editing: string | null;
  picker: string | null;
}

function idle(key: string): Interaction {
  return { key, pointer: null, editing: null, picker: null };
}

export function ConversationView({ activeConversation }: { activeConversation: ConversationRef }) {
  const channels = useStore((state) => state.channels);
  const users = useStore((state) => state.users);
  const currentUserId = useStore((state) => state.currentUserId);
  const { sendMessage, editMessage, toggleReaction } = useStoreOperations();
  const byId = usersById(users);
  // Kept across the renders a hover or an open editor causes, and looked up in
  // the index rather than by a search of the users for each member.
  const info = useMemo(
    () => describeConversation(activeConversation, { channels, currentUserId }, (id) => byId.get(id)),
    [activeConversation, channels, currentUserId, byId],
  );
  const { key } = info;

  const list = useStore((state) => messageList(state.messages, key));
  // Worked out again only when the list is replaced, so day labels keep the
  // values of that moment; the previous model lets a send or a reaction cost
  // little more than the rows it touches.
  const lastModel = useRef<ListModel | null>(null);
  const model = useMemo(() => {
    const next = nextListModel(lastModel.current, list, Date.now());
    lastModel.current = next;
    return next;
  }, [list]);

  // Interaction state belongs to one key: a change of conversation drops the
  // editor, the picker and the pointer row, during the same render.
  const [stateOfKey, setStateOfKey] = useState<Interaction>(() => idle(key));
  if (stateOfKey.key !== key) setStateOfKey(idle(key));
  const interaction = stateOfKey.key === key ? stateOfKey : idle(key);
  const update = useCallback(
    (change: (current: Interaction) => Partial<Interaction>) =>
      setStateOfKey((previous) => {
        const current = previous.key === key ? previous : idle(key);
        const next = { ...current, ...change(current) };
        const same =
          next.key === previous.key &&
          next.pointer === previous.pointer &&
          next.editing === previous.editing &&
          next.picker === previous.picker;
        return same ? previous : next;
      }),
    [key],
  );

  const actions = useMemo<RowActions>(
    () => ({
      pointerEnter: (rowId) => update(() => ({ pointer: rowId })),
      pointerLeave: (rowId) => update((current) => (current.pointer === rowId ? { pointer: null } : {})),
      togglePicker: (rowId) => update((current) => ({ picker: current.picker === rowId ? null : rowId })),
      startEdit: (rowId) => update(() => ({ editing: rowId, picker: null })),
      cancelEdit: () => update(() => ({ editing: null })),
      save(message, text) {
        editMessage(key, message, text);
        update(() => ({ editing: null }));
      },
      react: (message, emoji) => toggleReaction(key, message, emoji),
      pick(message, emoji) {
        toggleReaction(key, message, emoji);
        update(() => ({ picker: null }));
      },
    }),
    [key, update, editMessage, toggleReaction],
  );

  // Any click outside the picker closes it, except on an "Add reaction"
  // button, whose own press opens, moves or closes it.
  const pickerOpen = interaction.picker !== null;
  useEffect(() => {
    if (!pickerOpen) return;
    const closeOnClickAway = (event: MouseEvent) => {
      const target = event.target;
      if (target instanceof Element && target.closest(`${PICKER_SELECTOR}, [${ADD_REACTION_ATTRIBUTE}]`)) return;
      update(() => ({ picker: null }));
    };
    window.addEventListener("click", closeOnClickAway);
    return () => window.removeEventListener("click", closeOnClickAway);
  }, [pickerOpen, update]);

  const send = useCallback((text: string) => sendMessage(key, text), [key, sendMessage]);

  const isDm = activeConversation.type === "dm";
  const intro = useMemo(
    () => (
      // The intro stands as text at the head of the message list, which may
      // hold list items alone: the heading is drawn as one but not announced
      // as one (the header's title is), and the avatars repeat its names.
      <div className="conv-intro">
        {isDm && (
          <div className="intro-avatars" aria-hidden="true">
            {info.others.slice(0, 4).map((user, index) => (
              <Avatar key={index} user={user} size={48} />
            ))}
          </div>
        )}
        <h2 role="none">{info.introHeading}</h2>
        <p>{info.introText}</p>
      </div>
    ),
    [isDm, info],
  );

  return (
    <section className="message-view">
      <ConversationHeader info={info} />
      <ConversationTabs />
      <MessageList
        key={key}
        intro={intro}
        items={model.items}
        storedCount={list.length}
        usersById={byId}
        currentUserId={currentUserId}
        pointerRow={interaction.pointer}
        editing={interaction.editing}
        picker={interaction.picker}
        actions={actions}
      />
      <Composer label={info.composerLabel} onSend={send} />
    </section>
  );
}
