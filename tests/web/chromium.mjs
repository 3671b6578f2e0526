// Headless Chromium driven over the DevTools protocol, on the pipe Chromium
// opens with --remote-debugging-pipe (commands on its fd 3, replies and
// events on its fd 4, each message JSON ended by a NUL byte).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export class Chromium {
  #child;
  #nextId = 1;
  #pending = new Map();
  #listeners = new Set();
  #userDataDir;

  // fileAccess: --allow-file-access-from-files, which lets file:// pages
  // read other files (index.html?src=..., module files).
  static async launch(executable, { fileAccess = false } = {}) {
    const browser = new Chromium();
    browser.#userDataDir = mkdtempSync(join(tmpdir(), 'zam-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${browser.#userDataDir}`,
      // Timers at full rate in a page nobody looks at.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
      '--remote-debugging-pipe', 'about:blank',
    ];
    if (fileAccess) args.push('--allow-file-access-from-files');
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    // In a process group of its own, so that close() can end its helpers too.
    browser.#child = spawn(executable, args, {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true,
    });
    let stderr = '';
    browser.#child.stdio[2].on('data', (chunk) => { stderr = (stderr + chunk).slice(-4000); });
    let buffered = '';
    browser.#child.stdio[4].on('data', (chunk) => {
      buffered += chunk.toString('utf8');
      let end;
      while ((end = buffered.indexOf('\0')) >= 0) {
        browser.#dispatch(JSON.parse(buffered.slice(0, end)));
        buffered = buffered.slice(end + 1);
      }
    });
    browser.#child.on('exit', (code) => {
      for (const { reject } of browser.#pending.values())
        reject(new Error(`chromium exited (${code}): ${stderr}`));
      browser.#pending.clear();
    });
    await browser.send('Browser.getVersion');
    return browser;
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.#nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject, method });
      this.#child.stdio[3].write(`${JSON.stringify(message)}\0`);
    });
  }

  // handler(method, params, sessionId) for every event; returns the remover.
  listen(handler) {
    this.#listeners.add(handler);
    return () => this.#listeners.delete(handler);
  }

  async newPage({ width = 1280, height = 900 } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width, height, deviceScaleFactor: 1, mobile: false });
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 2000))]);
    } catch { /* it has gone already */ }
    if (this.#child.exitCode === null) {
      const exited = new Promise((resolve) => this.#child.once('exit', resolve));
      this.#child.kill();
      await exited;
    }
    try {
      process.kill(-this.#child.pid, 'SIGKILL');
    } catch { /* no helper is left */ }
    try {
      rmSync(this.#userDataDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (error) {
      console.warn(`chromium's profile ${this.#userDataDir} stays: ${error.message}`);
    }
  }

  #dispatch(message) {
    if (message.id !== undefined) {
      const call = this.#pending.get(message.id);
      this.#pending.delete(message.id);
      if (!call) return;
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const handler of this.#listeners) handler(message.method, message.params, message.sessionId);
  }
}

const KEYS = {
  ' ': { code: 'Space', keyCode: 32, text: ' ' },
  ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  '+': { code: 'Equal', keyCode: 187, text: '+', modifiers: 8 },
  '-': { code: 'Minus', keyCode: 189, text: '-' },
};

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.errors = [];
    browser.listen((method, params, sessionId) => {
      if (sessionId !== this.sessionId) return;
      if (method === 'Runtime.exceptionThrown')
        this.errors.push(params.exceptionDetails.exception?.description ?? params.exceptionDetails.text);
      if (method === 'Runtime.consoleAPICalled' && params.type === 'error')
        this.errors.push(params.args.map((a) => a.value ?? a.description).join(' '));
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async goto(url) {
    const loaded = new Promise((resolve) => {
      const remove = this.browser.listen((method, _params, sessionId) => {
        if (sessionId === this.sessionId && method === 'Page.loadEventFired') {
          remove();
          resolve();
        }
      });
    });
    const { errorText } = await this.send('Page.navigate', { url });
    if (errorText) throw new Error(`${url}: ${errorText}`);
    await loaded;
  }

  // The value of an expression (awaited when it is a promise), or its exception.
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails)
      throw new Error(`${expression.slice(0, 80)}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  async waitFor(expression, timeoutMs = 10000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${expression}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  }

  async press(key) {
    const { code, keyCode, text, modifiers = 0 } = KEYS[key];
    const common = { key, code, windowsVirtualKeyCode: keyCode, modifiers };
    await this.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, ...common });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }

  async click(x, y) {
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
  }

  async setFiles(selector, files) {
    const { root } = await this.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await this.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    await this.send('DOM.setFileInputFiles', { nodeId, files });
  }

  // Drags files from the desktop and drops them at (x, y).
  async dropFiles(files, x, y) {
    const data = { items: [], files, dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop'])
      await this.send('Input.dispatchDragEvent', { type, x, y, data });
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: true });
    return Buffer.from(data, 'base64');
  }
}
