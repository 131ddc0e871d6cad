// The stand-in client, embedded while no client build exists in <repo>/dist.
const status = document.getElementById("status");
if (status) {
  status.textContent =
    "The client has not been built. Run `npx vite build` in client/ and build the host again.";
}
