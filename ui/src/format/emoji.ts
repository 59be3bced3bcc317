const PRESET_EMOJI: Readonly<Record<number, string>> = {
  5: '\u{1F634}', // 😴
  15: '\u{1F680}', // 🚀
  30: '\u{1F3AF}', // 🎯
  60: '\u{1F9D8}', // 🧘
};

const UNKNOWN_LENGTH_EMOJI = '\u{1F914}'; // 🤔

/** The emoji of a focus period's length. */
export function presetEmoji(minutes: number): string {
  return PRESET_EMOJI[minutes] ?? UNKNOWN_LENGTH_EMOJI;
}

/** The rest period's cup: U+2615 with the emoji presentation selector. */
export const REST_EMOJI = '\u2615\uFE0F';
