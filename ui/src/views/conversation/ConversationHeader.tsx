import { memo } from "react";
import { DmBadge } from "../shared/DmBadge";
import { Facepile } from "../shared/Facepile";
import {
  IconBell,
  IconChevronDown,
  IconDots,
  IconHash,
  IconHeadphones,
  IconLock,
  IconMessage,
  IconPaperclip,
  IconPin,
  IconStar,
} from "../shared/icons";
import type { ConversationInfo } from "./conversationInfo";

function HeaderPrefix({ info }: { info: ConversationInfo }) {
  if (info.kind === "channel" || info.kind === "missing-channel") {
    return <span className="conv-prefix">{info.isPrivate ? <IconLock size={15} /> : <IconHash size={16} />}</span>;
  }
  return (
    <span className="conv-prefix">
      <DmBadge others={info.others} size={20} />
    </span>
  );
}

const HEAD_BUTTONS = [
  { name: "Huddle", icon: <IconHeadphones size={16} /> },
  { name: "Notifications", icon: <IconBell size={16} /> },
  { name: "More", icon: <IconDots size={16} /> },
];

/** Title row of the conversation with its (inert) header buttons. */
export const ConversationHeader = memo(function ConversationHeader({ info }: { info: ConversationInfo }) {
  const members = info.channelMembers;
  return (
    <header className="conv-head">
      <div className="conv-head-left">
        <div className="conv-title-row">
          <button type="button" className="conv-star" title="Star" aria-label="Star">
            <IconStar size={16} />
          </button>
          <HeaderPrefix info={info} />
          <h1 className="conv-title">{info.title}</h1>
          <span className="conv-caret">
            <IconChevronDown size={14} />
          </span>
          <span className="conv-topic" title={info.topic || undefined}>
            {info.topic}
          </span>
        </div>
      </div>
      <div className="conv-head-right">
        {info.kind === "channel" && members.length > 0 && <Facepile members={members} />}
        {HEAD_BUTTONS.map(({ name, icon }) => (
          <button key={name} type="button" className="head-icon" title={name} aria-label={name}>
            {icon}
          </button>
        ))}
      </div>
    </header>
  );
});

const TABS = [
  { name: "Messages", icon: <IconMessage size={15} /> },
  { name: "Files & links", icon: <IconPaperclip size={15} /> },
  { name: "Pins", icon: <IconPin size={15} /> },
];

/** The tab row; only "Messages" exists, the others are drawn for completeness. */
export const ConversationTabs = memo(function ConversationTabs() {
  return (
    <div className="conv-tabs">
      {TABS.map(({ name, icon }, index) => (
        <button
          key={name}
          type="button"
          className={index === 0 ? "conv-tab active" : "conv-tab"}
          aria-current={index === 0 ? "page" : undefined}
        >
          {icon}
          {name}
        </button>
      ))}
    </div>
  );
});
