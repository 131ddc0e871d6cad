// The Todoist import: the section the data page shows, and the readers and writer behind it.
export { default as TodoistImport } from './components/TodoistImport.vue';
export { importSummary, importTodoistGroups, notesToBody } from './importGroups';
export type { ImportOptions, ReminderTarget, TodoistImportResult } from './importGroups';
export { readTodoistFiles } from './todoistFiles';
export type { PickedFile } from './todoistFiles';
export { parseTodoistCsv, projectNameFromFile } from './todoistCsv';
export { fetchTodoistSync, mapTodoistSync, TODOIST_API_ORIGIN } from './todoistSync';
export { countTodoistTasks, TODOIST_LIMITS, TodoistImportError, TodoistLimitError } from './todoistModel';
export type { TodoistGroup, TodoistSection, TodoistTask } from './todoistModel';
