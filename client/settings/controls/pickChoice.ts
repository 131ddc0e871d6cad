/** Turns a segmented control's option id back into one of a fixed list of values before applying it. */
export function pickChoice<T extends string>(
  ids: readonly T[],
  apply: (id: T) => void,
): (id: string) => void {
  return (id) => {
    const found = ids.find((candidate) => candidate === id);
    if (found !== undefined) apply(found);
  };
}
