import 'fake-indexeddb/auto';

process.env.TZ = 'Europe/Berlin';
