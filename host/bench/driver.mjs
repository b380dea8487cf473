// One murmurel_driver process with its own data folders, spoken to over its
// line protocol (see host/tests/e2e/driver_main.cpp), for the host
// benchmarks run from Node.
import { spawn } from "node:child_process";
import { join } from "node:path";
import { createInterface } from "node:readline";

const REPLY_MS = 120_000;

export function withTimeout(promise, what, ms = REPLY_MS) {
  let timer;
  const late = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(what)), ms)));
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

export class Host {
  constructor(driver, home) {
    this.child = spawn(driver, [], {
      env: { ...process.env, XDG_DATA_HOME: join(home, "data"), XDG_CACHE_HOME: join(home, "cache") },
      stdio: ["pipe", "pipe", "ignore"],
    });
    this.nextId = 1;
    this.waiting = new Map();
    this.loaded = new Promise((resolve) => (this.onLoaded = resolve));
    this.loadWaiters = [];
    this.exited = new Promise((resolve) => this.child.on("exit", resolve));
    this.child.stdin.on("error", () => {}); // a host that died answers nothing; the reply times out
    createInterface({ input: this.child.stdout }).on("line", (line) => {
      let message;
      try {
        message = JSON.parse(line);
      } catch {
        return; // not a protocol line
      }
      if (message.event === "loaded") {
        this.onLoaded();
        for (const resolve of this.loadWaiters.splice(0)) resolve();
      }
      const reply = this.waiting.get(message.id);
      if (reply) {
        this.waiting.delete(message.id);
        reply(message);
      }
    });
  }

  /** Starts the driver and waits until the interface has rendered. */
  static async start(driver, home) {
    const host = new Host(driver, home);
    await withTimeout(host.loaded, "the page did not load");
    const rendered = await host.eval(`
      for (let i = 0; i < 600; i++) {
        if (document.getElementById("root")?.childElementCount > 0) return true;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      return false;`);
    if (rendered !== true) throw new Error("the interface did not render");
    return host;
  }

  /**
   * Resolves at the first page load that finishes after the call: ask for it
   * before starting a navigation, and script the new page only once it has
   * come (a script sent while the old page goes away may never be answered).
   */
  nextLoad() {
    return withTimeout(new Promise((resolve) => this.loadWaiters.push(resolve)), "the page did not load");
  }

  request(fields) {
    const id = this.nextId++;
    const reply = new Promise((resolve) => this.waiting.set(id, resolve));
    this.child.stdin.write(JSON.stringify({ id, ...fields }) + "\n");
    return withTimeout(reply, `no reply to ${fields.op}`);
  }

  /** Runs an async function body in the page; its value, or throws with the script's error. */
  async eval(script) {
    const reply = await this.request({ op: "eval", script });
    if (!reply.ok) throw new Error(`script failed: ${reply.error}`);
    return reply.value;
  }

  /** Quits; with `settle`, only once what the page stored is on the disk. */
  async quit({ settle = true } = {}) {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    // WebKit commits local storage a moment after setItem returns; a process
    // ended before then loses the write.
    if (settle) await this.request({ op: "until_stored_on_disk" });
    await this.request({ op: "quit" }).catch(() => {});
    this.child.stdin.end();
    await withTimeout(this.exited, "the host did not exit").catch(() => this.child.kill("SIGKILL"));
  }
}
