/**
 * Deleting an item and completing or parking a project, each followed by a toast that offers to
 * take it back.
 */
import { getEngine, useItemsStore, useProjectsStore, type Project } from '@core';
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

  return {
    removeItemWithUndo(itemId) {
      const engine = getEngine();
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
            if (order === null || getEngine() !== engine) return;
            if (engine.bus.latestUndoOrder === order) void items.undo();
          });
        },
      });
    },
    toggleProjectCompletion(project) {
      if (project.completedAt) {
        void projects.uncomplete(project.id).catch(() => {});
        return;
      }
      void projects.complete(project.id).catch(() => {});
      showToast(t('project.completedToast', { name: project.name }), {
        label: t('command.undo'),
        run: () => void projects.uncomplete(project.id).catch(() => {}),
      });
    },
    toggleProjectParked(project) {
      if (project.someday) {
        void projects.unpark(project.id).catch(() => {});
        return;
      }
      void projects.park(project.id).catch(() => {});
      showToast(t('project.parkedToast', { name: project.name }), {
        label: t('command.undo'),
        run: () => void projects.unpark(project.id).catch(() => {}),
      });
    },
  };
}
