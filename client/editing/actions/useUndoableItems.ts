/**
 * Deleting an item and completing or parking a project, each followed by a toast that offers to
 * take it back.
 */
import { engineOf, useItemsStore, useProjectsStore, type Project } from '@core';
import { useI18n } from '@i18n';
import { showToast } from '@shell';

export interface UndoableItems {
  removeItemWithUndo(itemId: string): void;
  toggleProjectCompletion(project: Project): void;
  toggleProjectParked(project: Project): void;
}

export function useUndoableItems(): UndoableItems {
  const items = useItemsStore();
  const projects = useProjectsStore();
  const { t } = useI18n();
  // The project writes are not awaited; their failures show nothing.
  const quietly = (write: Promise<unknown>): void => void write.catch(() => {});
  const withUndo = (write: Promise<unknown>, message: string, inverse: () => Promise<unknown>): void => {
    quietly(write);
    showToast(message, { label: t('command.undo'), run: () => quietly(inverse()) });
  };

  return {
    removeItemWithUndo(itemId) {
      const engine = engineOf(null);
      // The undo step the removal became, read once it has landed; null when it failed.
      const removal = items.remove(itemId).then(
        () => engine.bus.latestUndoOrder,
        () => null,
      );
      showToast(t('itemMenu.deleted'), {
        label: t('command.undo'),
        run: () => {
          void removal.then((order) => {
            // Anything written since (a grace completion, another edit) is newer: leave it alone.
            if (order === null || engineOf(null) !== engine) return;
            if (engine.bus.latestUndoOrder === order) void items.undo();
          });
        },
      });
    },
    toggleProjectCompletion(project) {
      if (project.completedAt) quietly(projects.uncomplete(project.id));
      else
        withUndo(projects.complete(project.id), t('project.completedToast', { name: project.name }), () =>
          projects.uncomplete(project.id),
        );
    },
    toggleProjectParked(project) {
      if (project.someday) quietly(projects.unpark(project.id));
      else
        withUndo(projects.park(project.id), t('project.parkedToast', { name: project.name }), () =>
          projects.unpark(project.id),
        );
    },
  };
}
