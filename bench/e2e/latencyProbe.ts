// The page side of one latency sample in the real window: a script that waits until the page has
// nothing left to draw, one that arms a listener for the input, and one that asks for the figures.
// The engine starts a frame only once its compositor has taken the one before (a frame is never
// queued behind one still being painted), so the frame after the one that draws a change is the
// first moment the change is on screen.

/** What the page has measured of one input, in milliseconds from the input event's time stamp. */
export interface LatencySample {
  /** To the start of the frame that draws the change (event handling and the page's own update). */
  frame: number;
  /** To the end of the page's work in that frame: style, layout and the record of what to paint. */
  drawn: number;
  /** To the start of the next frame: the change has been painted. */
  painted: number;
}

/**
 * Waits until the page has nothing left to draw: nothing marked `busy` (e.g. a row in its
 * completion grace) and `frames` frames in a row at the display's pace. A sample taken earlier
 * would time the paints of the previous input, still under way.
 */
export const SETTLE = `
  const [busy, frames, paceMs, timeoutMs] = args;
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const deadline = performance.now() + timeoutMs;
  let quiet = 0;
  let last = await frame();
  while (quiet < frames) {
    if (performance.now() > deadline) throw new Error('the page did not settle: ' + quiet + ' quiet frames');
    const now = await frame();
    quiet = now - last <= paceMs && document.querySelector(busy) === null ? quiet + 1 : 0;
    last = now;
  }
  return null;`;

/**
 * Arms a listener for the next `type` event that reaches an element matching `probe.on` (any
 * element when left out); window.__latency then gets the sample (see LatencySample) once an element
 * matches `probe.selector`, or the focused field holds `probe.value`. An event that lands elsewhere
 * is recorded in `missed` and the listener waits for the next one.
 */
export const ARM = `
  const [type, probe] = args;
  const shown = () => probe.selector !== undefined ? document.querySelector(probe.selector) !== null : document.activeElement?.value === probe.value;
  const latency = { missed: null, sample: null };
  window.__latency = latency;
  const listener = (event) => {
    if (probe.on !== undefined && !event.target.closest?.(probe.on)) {
      latency.missed = event.target.tagName.toLowerCase() + [...event.target.classList].map((name) => '.' + name).join('');
      return;
    }
    removeEventListener(type, listener, true);
    const input = event.timeStamp;
    const check = (frameStart) => {
      if (!shown()) {
        requestAnimationFrame(check);
        return;
      }
      const frame = frameStart - input;
      let drawn = null;
      setTimeout(() => { drawn = performance.now() - input; }, 0);
      requestAnimationFrame((next) => {
        const painted = next - input;
        const settle = () => drawn === null ? setTimeout(settle, 0) : (latency.sample = { frame, drawn, painted });
        settle();
      });
    };
    requestAnimationFrame(check);
  };
  addEventListener(type, listener, true);
  return null;`;

/** Answers the sample once there is one, `{ missed }` for an event that landed elsewhere, or null. */
export const COLLECT = `
  const { sample, missed } = window.__latency;
  if (sample !== null) return { sample };
  if (missed !== null) { window.__latency.missed = null; return { missed }; }
  return null;`;

/**
 * A page for the bare window: rows like the app's (a box and a title), each focusable; Space on a
 * row tints it and fills its box, in plain script. The same probe on it times the engine's own
 * repaint of one row in this window, the floor under the app's figures.
 */
export const BARE_ROWS = `
  const [count] = args;
  document.head.innerHTML = '<style>' +
    'body { margin: 0; font: 14px sans-serif; } ' +
    '.row { display: flex; gap: 10px; align-items: center; height: 36px; padding: 0 16px; border-bottom: 1px solid #eee; } ' +
    '.row:focus { outline: 2px solid #36c; } ' +
    '.box { width: 16px; height: 16px; border: 1.5px solid #888; border-radius: 5px; } ' +
    '.row.done { background: #eef3fc; } ' +
    '.row.done .box { background: #36c; border-color: #36c; }</style>';
  document.body.innerHTML = '';
  for (let index = 0; index < count; index += 1) {
    const row = document.createElement('div');
    row.className = 'row';
    row.tabIndex = 0;
    row.dataset.rowId = 'r-' + index;
    row.innerHTML = '<span class="box"></span><span>Bare task ' + index + '</span>';
    row.addEventListener('keydown', (event) => {
      if (event.key !== ' ') return;
      event.preventDefault();
      row.classList.toggle('done');
    });
    document.body.append(row);
  }
  return null;`;
