import type { ConversationRef } from "../../store/model";

/** Stand-in until the conversation view lands. */
export function ConversationView({ activeConversation }: { activeConversation: ConversationRef }) {
  return <section className="message-view" data-conversation={JSON.stringify(activeConversation)} />;
}
