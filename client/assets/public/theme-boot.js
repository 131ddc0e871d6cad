// Paints the stored theme before the first frame: no white flash in a dark or paper window.
(function () {
  try {
    var text = localStorage.getItem('corvane.appearance.v1');
    var record = null;
    try {
      record = JSON.parse(text);
    } catch (e) {}
    var stored = record && record.theme;
    var dark = !!(window.matchMedia && matchMedia('(prefers-color-scheme: dark)').matches);
    var theme = stored == 'light' || stored == 'paper' || stored == 'dark' ? stored : dark ? 'dark' : 'light';
    var bg = theme == 'dark' ? '#18181b' : theme == 'paper' ? '#faf8f4' : '#ffffff';
    var root = document.documentElement;
    root.setAttribute('data-theme', theme);
    root.style.backgroundColor = bg;
    root.style.colorScheme = theme == 'dark' ? 'dark' : 'light';
    var meta = document.querySelector('meta[name="theme-color"]');
    if (meta) meta.setAttribute('content', bg);
  } catch (e) {}
})();
