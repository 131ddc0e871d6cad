import { createApp, h } from 'vue';

createApp({ render: () => h('main', { id: 'quoma-root' }, 'Корвейн Квома') }).mount('#app');
