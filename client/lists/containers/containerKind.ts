/** Projects and areas together: the records that hold items and each other. */
import type { Area, Project } from '@core';

export type ContainerKind = 'project' | 'area';

/** A container together with its kind, so that code can narrow it. */
export type ContainerRef = { kind: 'project'; container: Project } | { kind: 'area'; container: Area };

/** Ties a component's `kind` and `container` inputs together. */
export function containerRef(kind: ContainerKind, container: Project | Area): ContainerRef {
  return kind === 'project'
    ? { kind, container: container as Project }
    : { kind, container: container as Area };
}
