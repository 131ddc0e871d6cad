// The editor is a separate chunk, fetched the first time a screen renders it.
import { defineAsyncComponent } from 'vue';

export const RichTextEditor = defineAsyncComponent(() => import('./components/RichTextEditor.vue'));
