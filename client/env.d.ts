/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The project version, x.y.z, from the root CMakeLists.txt (see projectVersion.ts). */
  readonly APP_VERSION: string;
}

declare module '*.vue' {
  import type { DefineComponent } from 'vue';
  const component: DefineComponent<object, object, unknown>;
  export default component;
}
