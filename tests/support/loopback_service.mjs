// A loopback stand-in for the online service: answers by path, keeps every request it saw, and an
// environment that sends the program there (no proxy in between).
import http from 'node:http';

export async function startLoopbackService() {
  const seen = [];
  const routes = new Map();
  const server = http.createServer((request, response) => {
    request.resume();
    request.on('end', () => {
      seen.push({ method: request.method, url: request.url });
      const route = routes.get(request.url);
      if (route) route(request, response);
      else {
        response.writeHead(404);
        response.end('not found');
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = `http://127.0.0.1:${server.address().port}`;
  return {
    seen,
    address,
    // Answers `url` through `fn(request, response)`.
    route(url, fn) {
      routes.set(url, fn);
    },
    // Answers `url` with `value` as JSON (a text as it is), or with the bytes of a Buffer.
    serve(url, value, status = 200) {
      routes.set(url, (request, response) => {
        if (Buffer.isBuffer(value)) {
          response.writeHead(status, { 'Content-Type': 'application/octet-stream' });
          response.end(value);
          return;
        }
        response.writeHead(status, { 'Content-Type': 'application/json' });
        response.end(typeof value === 'string' ? value : JSON.stringify(value));
      });
    },
    requests: (url) => seen.filter((r) => r.url === url).map((r) => r.method),
    env(base, website = 'https://site.example/') {
      const env = { ...base, GLYPHARY_SERVICE_URL: address, GLYPHARY_WEBSITE_URL: website };
      for (const name of ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'ALL_PROXY', 'all_proxy']) delete env[name];
      return env;
    },
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}
