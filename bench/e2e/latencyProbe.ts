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

/**
 * Over the bare page of rows: a full-window translucent backdrop and a centred dialog with the
 * computed look of the app's Quick Add (its size, radius, border, shadow and backdrop colour; a
 * header line, a text field, a row of chips, a notes area, a footer), the field focused. Typing
 * into it times the engine's own repaint of a keystroke in a field inside a dialog, with no
 * framework behind it.
 */
export const BARE_DIALOG = `
  const style = document.createElement('style');
  style.textContent =
    '.backdrop { position: fixed; inset: 0; z-index: 100; background: rgb(0 0 0 / 0.28); } ' +
    '.dialog { position: fixed; left: 50%; top: 50%; translate: -50% -50%; z-index: 101; box-sizing: border-box; display: flex; flex-direction: column; width: 820px; min-height: 320px; overflow: hidden; color: #18181b; background: #fff; border: 1px solid #e4e4e7; border-radius: 20px; box-shadow: 0 24px 60px -12px rgb(0 0 0 / 0.48); } ' +
    '.dialog-head { display: flex; align-items: center; gap: 6px; padding: 12px 16px; font-size: 13px; } ' +
    '.dialog-head .crumb { color: #a1a1aa; } ' +
    '.dialog-head .heading { flex: 1; color: #52525b; } ' +
    '.dialog-head .close { display: inline-block; width: 28px; height: 28px; border-radius: 7px; } ' +
    '.dialog-body { flex: 1; display: flex; flex-direction: column; gap: 10px; padding: 16px; } ' +
    '.field { box-sizing: border-box; width: 100%; padding: 0; border: none; outline: none; background: transparent; color: #18181b; font: 500 18px/1.4 sans-serif; } ' +
    '.chips { display: flex; gap: 6px; } ' +
    '.chip { display: inline-flex; align-items: center; height: 28px; padding: 0 10px; border: 1px solid #e4e4e7; border-radius: 999px; color: #52525b; font-size: 12px; } ' +
    '.notes { flex: 1; min-height: 80px; color: #a1a1aa; font-size: 14px; } ' +
    '.dialog-foot { display: flex; align-items: center; justify-content: space-between; color: #52525b; font-size: 13px; } ' +
    '.add { height: 32px; padding: 0 16px; border: none; border-radius: 8px; background: #18181b; color: #fff; font-size: 13px; font-weight: 600; }';
  document.head.append(style);
  const backdrop = document.createElement('div');
  backdrop.className = 'backdrop';
  const dialog = document.createElement('div');
  dialog.className = 'dialog';
  dialog.setAttribute('role', 'dialog');
  dialog.innerHTML =
    '<div class="dialog-head"><span>Inbox</span><span class="crumb">›</span><span class="heading">New task</span><span class="close"></span></div>' +
    '<div class="dialog-body"><input class="field" placeholder="Task name">' +
    '<div class="chips"><span class="chip">Task</span><span class="chip">Priority</span><span class="chip">Schedule</span><span class="chip">Someday</span></div>' +
    '<div class="notes">Notes</div>' +
    '<div class="dialog-foot"><span>Create more</span><button class="add">Add task</button></div></div>';
  document.body.append(backdrop, dialog);
  dialog.querySelector('.field').focus();
  return null;`;

/**
 * On the bare page of rows: Enter on a row replaces the list by a plain page of about the size of
 * the app's item page (a trail line, the title in a field, a dozen labelled rows, a paragraph of
 * notes), its title focused. Times the engine's own cost of painting a new page over most of the
 * window. Run it again after BARE_ROWS to have the list back.
 */
export const BARE_ITEM_PAGE = `
  const labels = ['When', 'Deadline', 'Reminder', 'Repeat', 'Project', 'Area', 'Priority', 'Tags', 'Type', 'Estimate', 'Created', 'Updated'];
  const style = document.createElement('style');
  style.textContent =
    '.page { box-sizing: border-box; max-width: 760px; margin: 0 auto; padding: 28px 60px; color: #18181b; } ' +
    '.trail { color: #71717a; font-size: 13px; } ' +
    '.title { box-sizing: border-box; display: block; width: 100%; margin: 12px 0 16px; padding: 2px 0; border: none; outline: none; resize: none; overflow: hidden; background: transparent; color: #18181b; font: 600 26px/1.35 sans-serif; } ' +
    '.field-row { display: flex; align-items: center; gap: 12px; height: 32px; border-bottom: 1px solid #f4f4f5; font-size: 14px; } ' +
    '.field-row .label { width: 120px; color: #71717a; font-size: 13px; } ' +
    '.notes-text { margin: 20px 0 0; font-size: 14px; line-height: 1.6; }';
  document.head.append(style);
  document.onkeydown = (event) => {
    const row = event.target.closest?.('.row');
    if (event.key !== 'Enter' || !row) return;
    event.preventDefault();
    const page = document.createElement('div');
    page.className = 'page';
    page.innerHTML =
      '<div class="trail">No project · ' + row.dataset.rowId + '</div>' +
      '<textarea class="title" rows="1"></textarea>' +
      labels.map((label) => '<div class="field-row"><span class="label">' + label + '</span><span>None</span></div>').join('') +
      '<p class="notes-text">Notes for this task: what it is for, who asked for it, where the papers are and what is left to do before it can be called done. A second sentence runs on to fill the paragraph over a few lines, as notes do.</p>';
    page.querySelector('.title').value = row.textContent;
    document.body.replaceChildren(page);
    page.querySelector('.title').focus();
  };
  return null;`;
