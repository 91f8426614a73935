import type { CSSProperties } from "react";

// Hue, saturation %, lightness % of the eight identity colours.
const PALETTE: ReadonlyArray<readonly [number, number, number]> = [
  [38, 70, 48],
  [350, 64, 54],
  [268, 60, 58],
  [205, 64, 50],
  [320, 66, 54],
  [188, 58, 44],
  [18, 72, 50],
  [232, 64, 52],
];

/** djb2 over UTF-16 code units, kept as an unsigned 32-bit value. */
export function djb2(text: string): number {
  let hash = 5381;
  for (let i = 0; i < text.length; i++) {
    hash = (Math.imul(hash, 33) + text.charCodeAt(i)) >>> 0;
  }
  return hash;
}

export type ProfileColorVars = CSSProperties & {
  "--profile-h": string;
  "--profile-s": string;
  "--profile-l": string;
};

/** The style variables of an install's identity colour; the same id always gives the same colour. */
export function profileColorVars(installId: string): ProfileColorVars {
  const [h, s, l] = PALETTE[djb2(installId) % PALETTE.length]!;
  return { "--profile-h": `${h}`, "--profile-s": `${s}%`, "--profile-l": `${l}%` };
}
