// Live watching under load, from outside a running score server: GAMES live
// games, each a player posting the lines of one kept game paced as the
// game's own client does (60 passes a second, a batch every half second
// ending with a clockless flush line, resent from the acknowledged index on
// a failure), and WATCHERS streams of each game (GET /api/live/ID/stream).
// Prints, per watcher, the bytes a second it received over its stream
// (HTTP head, chunking and SSE framing counted) and, per line and watcher,
// the lag from the moment the player's game wrote the line (its pass at 60
// a second from the game's start, so the half-second batching counts) to
// its arrival; the lines every watcher got checked against those sent.
// bench/server/live_load.sh starts the servers, a database and the board's
// reads beside it.
//   node bench/server/live_load.mjs --server URL --game KEPT.replay
//        [--watch-server URL] [--games P] [--watchers W] [--crowd C] [--per-address N]
// --watchers: each game's watchers (default 1); --crowd: the first game's
// (default the same).
// --watch-server: the watchers' server (default --server: another server
// on the same PostgreSQL shows its lines reaching the watchers of all).
// --per-address: connections opened from each source address of 127/8
// (default 50: the server holds 64 an address by default); each player
// posts from an address of its own.
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { monitorEventLoopDelay, performance } from 'node:perf_hooks';

const kPassesPerSecond = 60;
const kBatchMs = 500;
// A player gives up its game after this many failed posts in a row (about
// a minute of half-second tries), a watcher after this many lost streams.
const kMaxFailedPosts = 120;
const kMaxReconnects = 20;

function options(argv) {
  const o = { games: 1, watchers: 1, perAddress: 50 };
  for (let i = 2; i < argv.length; i += 2) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if (value === undefined) throw new Error(`${flag} needs a value`);
    switch (flag) {
      case '--server': o.server = new URL(value); break;
      case '--watch-server': o.watchServer = new URL(value); break;
      case '--game': o.game = value; break;
      case '--games': o.games = Number(value); break;
      case '--watchers': o.watchers = Number(value); break;
      case '--crowd': o.crowd = Number(value); break;
      case '--per-address': o.perAddress = Number(value); break;
      default: throw new Error(`unknown option ${flag}`);
    }
  }
  if (!o.server || !o.game) throw new Error('usage: live_load.mjs --server URL --game KEPT.replay [options]');
  o.watchServer ??= o.server;
  o.crowd ??= o.watchers;
  return o;
}

// The kept game's lines, each with the pass at which the player's game
// writes it: the header and start state at once, an entry at its poll, a
// flush or final line once its count of polls has ended.
function keptLines(text) {
  const lines = text.split('\n').filter((line) => line.length > 0);
  return lines.map((line, index) => {
    const fields = line.split(' ');
    let pass = 0;
    if (fields[0] === 'flush' || fields[0] === 'final') pass = Number(fields[1]);
    else if (/^\d+$/.test(fields[0])) pass = Number(fields[0]);
    return { text: index === 0 ? line.replace(/ score=\d+/, ' score=0') : line, pass, kind: fields[0] };
  });
}

// The address of the n-th connection of a range of 127/8 (first its second
// byte), perAddress connections an address.
function sourceAddress(range, n, perAddress) {
  const a = Math.floor(n / perAddress);
  return `127.${range}.${1 + Math.floor(a / 250)}.${1 + (a % 250)}`;
}

function post(url, path, body, localAddress, agent) {
  return new Promise((resolve) => {
    const request = http.request({ host: url.hostname, port: url.port, path, method: 'POST', localAddress, agent,
      headers: { 'Content-Type': 'text/plain', 'Content-Length': Buffer.byteLength(body) }, timeout: 10000 },
    (response) => {
      let answer = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { answer += chunk; });
      response.on('end', () => {
        let json = {};
        try { json = JSON.parse(answer); } catch { /* a status alone says enough */ }
        resolve({ status: response.statusCode, json });
      });
    });
    request.on('timeout', () => request.destroy(new Error('no answer')));
    request.on('error', (error) => resolve({ status: 0, json: { error: error.message } }));
    request.end(body);
  });
}

const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// One player: opens the live game, then posts what its game has written
// every half second, as the game's client does.
class Player {
  constructor(kept, score, n, o) {
    this.kept = kept;
    this.score = score;
    this.o = o;
    this.address = sourceAddress(1, n, 1);
    this.agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    this.name = `LIVE${n}`;
    this.lines = [];  // the live game's lines so far: { text, writtenAt }
    this.acked = 0;
    this.next = 0;  // the next kept line to write
    this.posts = 0;
    this.failures = {};
  }

  async open() {
    this.startedAt = performance.now();
    const answer = await post(this.o.server, `/api/live?name=${this.name}`, '', this.address, this.agent);
    if (answer.status !== 201) throw new Error(`POST /api/live: ${answer.status} ${JSON.stringify(answer.json)}`);
    this.id = answer.json.id;
    this.key = answer.json.key;
  }

  // Everything the game has written by pass `passes`; a fresh clockless
  // flush line last unless the game is over.
  write(passes) {
    const at = (pass) => this.startedAt + (pass * 1000) / kPassesPerSecond;
    let flushed = -1;
    while (this.next < this.kept.length) {
      const line = this.kept[this.next];
      const due = line.kind === 'flush' || line.kind === 'final' ? line.pass <= passes : line.pass < passes;
      if (!due) break;
      this.lines.push({ text: line.text, writtenAt: at(line.pass) });
      if (line.kind === 'flush') flushed = line.pass;
      this.next += 1;
    }
    if (!this.over() && flushed !== passes && this.lastFlush !== passes) {
      this.lines.push({ text: `flush ${passes}`, writtenAt: at(passes) });
    }
    this.lastFlush = passes;
  }

  over() { return this.next === this.kept.length; }

  async send() {
    const from = this.acked;
    const body = `${this.key}\n${this.lines.slice(from).map((l) => `${l.text}\n`).join('')}`;
    const final = this.over();
    const path = `/api/live/${this.id}/lines?from=${from}${final ? `&score=${this.score}` : ''}`;
    const answer = await post(this.o.server, path, body, this.address, this.agent);
    this.posts += 1;
    if (answer.status === 200 || answer.status === 409) {
      if (typeof answer.json.acked === 'number') this.acked = answer.json.acked;
      if (final && answer.status === 200) this.verdict = answer.json;
    }
    if (answer.status !== 200) this.failures[answer.status] = (this.failures[answer.status] ?? 0) + 1;
    return answer.status === 200;
  }

  async play() {
    const lastPass = this.kept[this.kept.length - 1].pass;
    let failed = 0;
    for (let tick = 1; this.verdict === undefined; tick += 1) {
      await sleep(this.startedAt + tick * kBatchMs - performance.now());
      const passes = Math.min(lastPass, Math.floor(((performance.now() - this.startedAt) * kPassesPerSecond) / 1000));
      this.write(passes);
      if (this.acked < this.lines.length) failed = (await this.send()) ? 0 : failed + 1;
      if (failed >= kMaxFailedPosts) throw new Error(`game ${this.id}: ${failed} posts failed in a row`);
    }
  }
}

// One watcher: a raw socket, so that every byte the server sends counts.
class Watcher {
  constructor(player, n, o) {
    this.player = player;
    this.o = o;
    this.address = sourceAddress(0, n, o.perAddress);
    this.bytes = 0;
    this.received = new Map();  // index => text
    this.lags = [];
    this.reconnects = 0;
    this.duplicates = 0;
  }

  watch() {
    this.openedAt = performance.now();
    return new Promise((resolve) => { this.done = resolve; this.connect(); });
  }

  connect() {
    const url = this.o.watchServer;
    const socket = net.connect({ host: url.hostname, port: Number(url.port), localAddress: this.address });
    const last = this.lastIndex === undefined ? '' : `Last-Event-ID: ${this.lastIndex}\r\n`;
    socket.write(`GET /api/live/${this.player.id}/stream HTTP/1.1\r\nHost: ${url.host}\r\n`
      + `Accept: text/event-stream\r\n${last}\r\n`);
    let head = null;
    let raw = Buffer.alloc(0);
    let chunked = false;
    let text = '';
    let event = {};
    socket.on('data', (data) => {
      const now = performance.now();
      this.bytes += data.length;
      raw = Buffer.concat([raw, data]);
      if (head === null) {
        const end = raw.indexOf('\r\n\r\n');
        if (end < 0) return;
        head = raw.subarray(0, end).toString('latin1');
        raw = raw.subarray(end + 4);
        this.status = Number(head.split(' ')[1]);
        if (this.status !== 200) { socket.destroy(); return; }
        this.streamingAt ??= now;
        chunked = /\r\ntransfer-encoding:\s*chunked/i.test(head);
      }
      if (chunked) {
        for (;;) {
          const size = raw.indexOf('\r\n');
          if (size < 0) break;
          const length = parseInt(raw.subarray(0, size).toString('latin1'), 16);
          if (raw.length < size + 2 + length + 2) break;
          text += raw.subarray(size + 2, size + 2 + length).toString('utf8');
          raw = raw.subarray(size + 2 + length + 2);
        }
      } else {
        text += raw.toString('utf8');
        raw = Buffer.alloc(0);
      }
      let cut;
      while ((cut = text.indexOf('\n')) >= 0) {
        const line = text.slice(0, cut);
        text = text.slice(cut + 1);
        if (line === '') { this.dispatch(event, now); event = {}; continue; }
        if (line.startsWith(':')) continue;
        const colon = line.indexOf(':');
        const field = colon < 0 ? line : line.slice(0, colon);
        const value = colon < 0 ? '' : line.slice(colon + 1).replace(/^ /, '');
        event[field] = field === 'data' && event.data !== undefined ? `${event.data}\n${value}` : value;
      }
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      this.closedAt = performance.now();
      if (this.end || this.status !== 200 || this.reconnects >= kMaxReconnects) { this.done(); return; }
      this.reconnects += 1;
      setTimeout(() => this.connect(), 100);
    });
  }

  dispatch(event, now) {
    if (event.event === 'end') { this.end = event.data; return; }
    if (event.id === undefined || event.data === undefined) return;
    const index = Number(event.id);
    if (this.received.has(index)) this.duplicates += 1;
    this.received.set(index, event.data);
    this.lastIndex = Math.max(index, this.lastIndex ?? index);
    const sent = this.player.lines[index];
    // A line written before this stream was open measures the catch-up, not
    // the lag of a watcher who watches from the start.
    if (sent && sent.writtenAt >= this.streamingAt) this.lags.push(now - sent.writtenAt);
  }

  // The lines that differ from those the player sent, or are missing.
  wrong() {
    let wrong = 0;
    const sent = this.player.lines;
    for (let i = 0; i < sent.length; i += 1) if (this.received.get(i) !== sent[i].text) wrong += 1;
    return wrong + Math.max(0, this.received.size - sent.length);
  }
}

function percentile(sorted, p) {
  return sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function main() {
  const o = options(process.argv);
  const text = fs.readFileSync(o.game, 'utf8');
  const kept = keptLines(text);
  const score = Number(/ score=(\d+)/.exec(text.slice(0, text.indexOf('\n')))[1]);
  const seconds = kept[kept.length - 1].pass / kPassesPerSecond;
  console.log(`${o.games} live game(s) of ${seconds.toFixed(0)} s (${text.length} bytes kept, score ${score}), `
    + `${o.watchers} watcher(s) each, the first ${o.crowd}; players on ${o.server.host}, watchers on ${o.watchServer.host}`);
  const delay = monitorEventLoopDelay({ resolution: 10 });
  delay.enable();
  const players = [];
  const watchers = [];
  // The games begin spread over one batch, as players who never met do.
  await Promise.all(Array.from({ length: o.games }, async (_, g) => {
    await sleep((g * kBatchMs) / o.games);
    const player = new Player(kept, score, g, o);
    await player.open();
    players.push(player);
    for (let w = 0; w < (g === 0 ? o.crowd : o.watchers); w += 1) watchers.push(new Watcher(player, watchers.length, o));
  }));
  const watching = watchers.map((w) => w.watch());
  await Promise.all(players.map((p) => p.play()));
  await Promise.race([Promise.all(watching), sleep(30000)]);
  delay.disable();

  const lags = watchers.flatMap((w) => w.lags).sort((a, b) => a - b);
  const rates = watchers.map((w) => (w.bytes * 1000) / ((w.closedAt ?? performance.now()) - w.openedAt));
  const mean = rates.reduce((a, b) => a + b, 0) / Math.max(1, rates.length);
  const failures = {};
  for (const p of players) for (const [s, n] of Object.entries(p.failures)) failures[s] = (failures[s] ?? 0) + n;
  const verdicts = {};
  for (const p of players) verdicts[p.verdict?.status] = (verdicts[p.verdict?.status] ?? 0) + 1;
  const ends = {};
  for (const w of watchers) {
    const reason = w.end === undefined ? `none (status ${w.status})` : JSON.parse(w.end).reason;
    ends[reason] = (ends[reason] ?? 0) + 1;
  }
  const lines = players.reduce((a, p) => a + p.lines.length, 0);
  console.log(`lines sent ${lines} in ${players.reduce((a, p) => a + p.posts, 0)} posts; failed posts by status `
    + `${JSON.stringify(failures)}; verdicts ${JSON.stringify(verdicts)}`);
  console.log(`watchers ${watchers.length}: bytes/s each mean ${mean.toFixed(0)}, max ${Math.max(...rates).toFixed(0)}; `
    + `lag p50 ${percentile(lags, 50).toFixed(0)} ms, p99 ${percentile(lags, 99).toFixed(0)} ms, `
    + `max ${lags[lags.length - 1]?.toFixed(0)} ms over ${lags.length} lines`);
  console.log(`streams' ends ${JSON.stringify(ends)}; lines wrong or missing `
    + `${watchers.reduce((a, w) => a + w.wrong(), 0)}, twice ${watchers.reduce((a, w) => a + w.duplicates, 0)}, `
    + `reconnects ${watchers.reduce((a, w) => a + w.reconnects, 0)}; this tool's event loop delay p99 `
    + `${(delay.percentile(99) / 1e6).toFixed(1)} ms`);
}

await main();
