/** `factor × size` rounded to a thousandth of a pixel, so 0.18 × 30 is 5.4 and not 5.3999999999999995. */
export function scaled(factor: number, size: number): number {
  return Math.round(factor * size * 1000) / 1000;
}
