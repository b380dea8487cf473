import type { ComponentType } from "react";
import type { ShortcutId } from "../frame/routing";
import type { IconProps } from "../shared/icons";
import { IconBook, IconHeadphones, IconSend, IconThreads } from "../shared/icons";

export interface Shortcut {
  id: ShortcutId;
  label: string;
  Icon: ComponentType<IconProps>;
  /** Fixed text; it counts nothing. */
  badge?: string;
}

export const SHORTCUTS: readonly Shortcut[] = [
  { id: "threads", label: "Threads", Icon: IconThreads },
  { id: "huddles", label: "Huddles", Icon: IconHeadphones },
  { id: "drafts", label: "Drafts & sent", Icon: IconSend, badge: "3" },
  { id: "directories", label: "Directories", Icon: IconBook },
];
