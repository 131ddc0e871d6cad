/**
 * Editing: typing into a long note, mounting the editor on it, and opening the date-and-time
 * picker. The editor's chunk is loaded before any measurement, as it is once a screen shows it.
 */

import { createApp, h, nextTick, type App } from "vue";
import type { Editor } from "@tiptap/core";
import type { RichTextDoc } from "../../../../client/core/index";
import RichTextEditor from "../../../../client/editing/richText/components/RichTextEditor.vue";
import DateTimePopover from "../../../../client/editing/pickers/components/DateTimePopover.vue";
import { check, count, type Measurement, ms, percentiles, quantile, type Report, within, nextFrame } from "../measure";

const FRAME_MS = 16;
const LONG_FRAME_MS = 50;
const TYPED = 200;

const paragraph = (text: string) => ({
  type: "paragraph",
  content: [{ type: "text", text }],
});

/** About 10,000 characters: paragraphs, a list, and a 2,000-character code block. */
function longNote(): RichTextDoc {
  const sentence =
    "The quick brown fox jumps over the lazy dog while the team plans the release. ";
  const paragraphs = Array.from({ length: 80 }, (_, i) =>
    paragraph(`${i + 1}. ${sentence}`),
  );
  const list = {
    type: "bulletList",
    content: Array.from({ length: 20 }, (_, i) => ({
      type: "listItem",
      content: [paragraph(`List entry ${i + 1} with some words`)],
    })),
  };
  const code = Array.from(
    { length: 50 },
    (_, i) => `const value${i} = compute(${i}, "x"); // line\n`,
  )
    .join("")
    .slice(0, 2000);
  return {
    type: "doc",
    content: [
      ...paragraphs.slice(0, 40),
      list,
      {
        type: "codeBlock",
        attrs: { language: "js" },
        content: [{ type: "text", text: code }],
      },
      ...paragraphs.slice(40),
    ],
  } as RichTextDoc;
}


function mountEditor(doc: RichTextDoc): { app: App; host: HTMLElement } {
  const host = document.createElement("div");
  host.style.width = "720px";
  document.body.append(host);
  const app = createApp({
    render: () => h(RichTextEditor, { modelValue: doc }),
  });
  app.mount(host);
  return { app, host };
}

/** The mounted editor, as soon as Vue has rendered it (frames are waited for only when it is late). */
async function editorIn(host: HTMLElement): Promise<Editor> {
  for (let i = 0; i < 20; i++) {
    await nextTick();
    const dom = host.querySelector(".ProseMirror") as
      (HTMLElement & { editor?: Editor }) | null;
    if (dom?.editor) {
      dom.getBoundingClientRect();
      return dom.editor;
    }
    if (i > 2) await nextFrame();
  }
  throw new Error("the editor did not mount");
}

async function mounting(doc: RichTextDoc): Promise<Measurement[]> {
  const samples: number[] = [];
  for (let run = 0; run < 12; run++) {
    const start = performance.now();
    const { app, host } = mountEditor(doc);
    const editor = await editorIn(host);
    const elapsed = performance.now() - start;
    check(
      editor.state.doc.textContent.length >= 9_000,
      "the note is shown whole",
    );
    app.unmount();
    host.remove();
    if (run >= 2) samples.push(elapsed);
  }
  return [
    within(
      ms(
        "editing.mount.p50",
        "mount the editor on a 10k note p50",
        quantile(samples, 0.5),
      ),
      50,
    ),
  ];
}

async function typing(doc: RichTextDoc): Promise<Measurement[]> {
  const { app, host } = mountEditor(doc);
  const editor = await editorIn(host);
  editor.commands.focus("end");
  const before = editor.state.doc.textContent.length;
  const longFrames: number[] = [];
  // Only frames that began once typing had begun: the frame of the mount and the focus above
  // ends after the observer starts and is reported to it, but the mount has its own measurement.
  await nextFrame();
  const typingStart = performance.now();
  const observer =
    "PerformanceObserver" in window &&
    PerformanceObserver.supportedEntryTypes.includes("long-animation-frame")
      ? new PerformanceObserver((list) => {
          for (const entry of list.getEntries())
            if (entry.startTime >= typingStart) longFrames.push(entry.duration);
        })
      : null;
  observer?.observe({ type: "long-animation-frame", buffered: false });
  const samples: number[] = [];
  for (let i = 0; i < TYPED; i++) {
    await nextFrame();
    // A keystroke's share of its frame: the transaction, the view update and the layout it forces.
    const start = performance.now();
    editor.view.dispatch(editor.state.tr.insertText(i % 7 === 6 ? " " : "x"));
    editor.view.coordsAtPos(editor.state.selection.from);
    samples.push(performance.now() - start);
  }
  await nextFrame();
  observer?.disconnect();
  check(
    editor.state.doc.textContent.length === before + TYPED,
    "every keystroke landed at the caret",
  );
  app.unmount();
  host.remove();
  return [
    ...percentiles(
      "editing.keystroke",
      "keystroke to its frame (transaction, view, layout)",
      samples,
    ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m)),
    within(
      count(
        "editing.longFrames",
        "animation frames over 50 ms while typing",
        longFrames.filter((duration) => duration > LONG_FRAME_MS).length,
      ),
      0,
    ),
  ];
}

async function pickerOpening(): Promise<Measurement[]> {
  const host = document.createElement("div");
  document.body.append(host);
  const app = createApp({
    render: () =>
      h(DateTimePopover, null, {
        default: () =>
          h("button", { type: "button", id: "bench-trigger" }, "Deadline"),
      }),
  });
  app.mount(host);
  const trigger = host.querySelector<HTMLButtonElement>("#bench-trigger")!;
  const content = () => document.querySelector(".cvn-datetime-popover");
  const samples: number[] = [];
  for (let run = 0; run < 50; run++) {
    await nextFrame();
    // The opening's share of its frame: the click, the render of the content and its layout.
    const start = performance.now();
    trigger.click();
    await nextTick();
    const opened = content();
    check(opened !== null, "the picker opened");
    opened.getBoundingClientRect();
    samples.push(performance.now() - start);
    trigger.click();
    for (let i = 0; i < 20 && content() !== null; i++) await nextFrame();
    check(content() === null, "the picker closed");
  }
  app.unmount();
  host.remove();
  return percentiles(
    "editing.pickerOpen",
    "open the date-and-time picker to its first layout",
    samples,
  ).map((m) => (m.id.endsWith(".p95") ? within(m, FRAME_MS) : m));
}

export async function editing(report: Report): Promise<Measurement[]> {
  const doc = longNote();
  report("mounting the editor");
  const mount = await mounting(doc);
  report("typing 200 characters");
  const typed = await typing(doc);
  report("opening the picker");
  const picker = await pickerOpening();
  return [...mount, ...typed, ...picker];
}
