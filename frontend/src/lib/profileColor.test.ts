import { describe, expect, it } from "vitest";
import { djb2, profileColorVars } from "./profileColor";

describe("profileColorVars", () => {
  // Hashes worked out independently (djb2 over UTF-16 code units, mod 2^32).
  it.each([
    ["", 5381, [188, 58, 44]],
    ["claude:code", 1369486664, [38, 70, 48]],
    ["disk:old", 1811976137, [350, 64, 54]],
    ["default", 142955658, [268, 60, 58]],
    ["profile:work", 2702571635, [205, 64, 50]],
    ["profile:personal", 1018121012, [320, 66, 54]],
    ["profile:e", 1945520757, [188, 58, 44]],
    ["profile:f", 1945520758, [18, 72, 50]],
    ["profile:team", 2702452375, [232, 64, 52]],
    ["profile:é", 1945520889, [350, 64, 54]],
    // Outside the BMP: two code units, each hashed.
    ["profile:😀", 4074523117, [188, 58, 44]],
    // Long enough to wrap past 2^32 many times.
    ["a".repeat(40), 3870588589, [188, 58, 44]],
  ] as const)("%j hashes to %d", (id, hash, [h, s, l]) => {
    expect(djb2(id)).toBe(hash);
    expect(profileColorVars(id)).toEqual({ "--profile-h": `${h}`, "--profile-s": `${s}%`, "--profile-l": `${l}%` });
  });
});
