/**
 * A large workspace for measuring the palette: 10,000 items (a third with notes or comments of
 * about 400 characters), 300 projects, 60 areas and 500 headings. Only benchmarks import it.
 */
import type { Area, Heading, Item, Project } from '@core';
import { makeArea, makeHeading, makeItem, makeProject, richTextDoc } from '@core/testing';
import type { PaletteSourceData } from '../palette/paletteSources';

const WORDS =
  'plan review draft budget invoice meeting garden travel kitchen report launch design client order contract schedule reading notes call email'.split(
    ' ',
  );

const word = (n: number) => WORDS[n % WORDS.length]!;
const sentence = (seed: number, count: number) =>
  Array.from({ length: count }, (_, index) => word(seed * 7 + index * 3)).join(' ');
const paragraph = (seed: number) => {
  let text = '';
  for (let index = 0; text.length < 400; index += 1) text += `${sentence(seed + index, 9)}. `;
  return text.slice(0, 400);
};
const id = (prefix: string, n: number) => `${prefix}${String(n).padStart(6, '0')}`;

export interface PaletteWorkspace {
  areas: Area[];
  projects: Project[];
  headings: Heading[];
  items: Item[];
  /** Item id to the text of its comments, for every third item without a note. */
  comments: Map<string, string>;
}

export function paletteWorkspace(): PaletteWorkspace {
  const areas = Array.from({ length: 60 }, (_, n) =>
    makeArea(id('a', n), { name: `${word(n)} area ${n}`, color: 'green', order: `V${n}` }),
  );
  const projects = Array.from({ length: 300 }, (_, n) =>
    makeProject(id('p', n), {
      name: `${sentence(n, 2)} ${n}`,
      areaId: n % 3 === 0 ? null : areas[n % 60]!.id,
      order: `V${n}`,
    }),
  );
  const headings = Array.from({ length: 500 }, (_, n) =>
    makeHeading(id('h', n), projects[n % 300]!.id, { title: `${word(n + 2)} phase ${n}`, order: `V${n}` }),
  );
  const comments = new Map<string, string>();
  const items = Array.from({ length: 10_000 }, (_, n) => {
    const item = makeItem(id('i', n), {
      title: `${sentence(n, 4)} ${n}`,
      type: n % 11 === 0 ? 'idea' : 'task',
      projectId: n % 4 === 0 ? null : projects[n % 300]!.id,
      order: `V${n}`,
    });
    if (n % 6 === 0) item.body = richTextDoc(paragraph(n));
    else if (n % 6 === 3) comments.set(item.id, paragraph(n + 1));
    return item;
  });
  return { areas, projects, headings, items, comments };
}

export function paletteSourceData(workspace: PaletteWorkspace): PaletteSourceData {
  return {
    areas: workspace.areas,
    projects: workspace.projects,
    projectById: new Map(workspace.projects.map((project) => [project.id, project])),
    areaById: new Map(workspace.areas.map((area) => [area.id, area])),
    progressByProject: new Map(),
    headings: workspace.headings,
    items: workspace.items,
    ownExtras: workspace.comments,
    includeCompleted: false,
    settingsPages: [],
    sharedWorkspaces: [],
    sharedRows: [],
  };
}

/** The queries of typing "review" one character at a time. */
export const TYPED_QUERIES: readonly string[] = ['r', 're', 'rev', 'revi', 'revie', 'review'];
