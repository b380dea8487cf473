/**
 * The emoji offered by the reaction picker, in picker order (rows of five).
 * Each text is also the key under which a reaction is stored, so the exact
 * code points matter: the heart carries its emoji presentation selector.
 */
export const REACTION_EMOJI: readonly string[] = [
  "\u{1F44D}",
  "\u{1F44E}",
  "\u{2764}\u{FE0F}",
  "\u{1F602}",
  "\u{1F62E}",
  "\u{1F622}",
  "\u{1F389}",
  "\u{1F525}",
  "\u{1F44F}",
  "\u{1F64F}",
  "\u{1F4AF}",
  "\u{2705}",
  "\u{1F680}",
  "\u{1F4AA}",
  "\u{1F440}",
  "\u{1F60A}",
  "\u{1F914}",
  "\u{1F605}",
  "\u{1F64C}",
  "\u{26A1}",
];
