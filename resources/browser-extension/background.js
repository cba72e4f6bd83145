// Mivo's side of the browser: answers the requests Mivo sends through its native-messaging host
// with what chrome.windows and chrome.tabs say, in the forms Mivo's browser actions read.
"use strict";

const HOST = "app.mivo.browser_bridge";
const RECONNECT_ALARM = "mivo-reconnect";
// The numbers Mivo's actions read an error by: a script's own error, a missing object, an index
// out of range.
const RAISED_ERROR = -2700;
const MISSING_OBJECT = -1728;
const INVALID_INDEX = -1719;
// Run JavaScript's own: the tab it ran in closed, its window closed, Allow User Scripts is off.
const TAB_CLOSED = -2751;
const WINDOW_CLOSED = -2752;
const USER_SCRIPTS_OFF = -2753;
// How long a tab's removal may be told after the script's end said the tab went.
const REMOVAL_WAIT_MS = 500;
// How long a window brought to the front may take before the browser counts it as focused.
const FOCUS_WAIT_MS = 1500;

let port = null;
let retryDelay = 1000;
let retryTimer = null;

class ScriptError extends Error {
  constructor(number, message) {
    super(message);
    this.number = number;
  }
}

function browserName() {
  const brands = (navigator.userAgentData && navigator.userAgentData.brands) || [];
  return brands.some((b) => b.brand === "Google Chrome") ? "Google Chrome" : "Chromium";
}

function connect() {
  if (port) {
    return;
  }
  clearTimeout(retryTimer);
  retryTimer = null;
  let connected;
  try {
    connected = chrome.runtime.connectNative(HOST);
  } catch (error) {
    scheduleReconnect();
    return;
  }
  port = connected;
  connected.onMessage.addListener((message) => {
    retryDelay = 1000;
    answer(connected, message);
  });
  connected.onDisconnect.addListener(() => {
    // Reading lastError keeps the browser from reporting it as unchecked.
    void chrome.runtime.lastError;
    if (port === connected) {
      port = null;
    }
    scheduleReconnect();
  });
  connected.postMessage({
    type: "hello",
    browser: browserName(),
    version: chrome.runtime.getManifest().version,
  });
}

function scheduleReconnect() {
  if (retryTimer !== null) {
    return;
  }
  retryTimer = setTimeout(() => {
    retryTimer = null;
    connect();
  }, retryDelay);
  retryDelay = Math.min(retryDelay * 2, 30000);
}

async function answer(connected, message) {
  if (!message || typeof message !== "object" || message.type !== "request") {
    return;
  }
  let reply;
  try {
    const values = await perform(message);
    reply = { type: "reply", id: message.id, ok: true, values: values.map((v) => String(v)) };
  } catch (error) {
    const number = error instanceof ScriptError ? error.number : RAISED_ERROR;
    reply = { type: "reply", id: message.id, ok: false, errorNumber: number, errorMessage: String(error.message || error) };
  }
  try {
    connected.postMessage(reply);
  } catch (error) {
    // The host went while the request ran; Mivo has given up on it.
  }
}

const flag = (value) => (value ? "true" : "false");

// A tab still loading has its address as pendingUrl (url stays empty) and no title yet: the
// address bar shows the address, and so do these, the title falling back to it.
const tabURL = (tab) => (tab ? tab.pendingUrl || tab.url || "" : "");
const tabTitle = (tab) => (tab ? tab.title || tabURL(tab) : "");

function noWindow() {
  return new ScriptError(RAISED_ERROR, `No ${browserName()} window is available.`);
}

function noTab() {
  return new ScriptError(RAISED_ERROR, `No ${browserName()} tab is available.`);
}

async function allWindows() {
  return chrome.windows.getAll({ populate: true, windowTypes: ["normal"] });
}

async function frontWindow(windows) {
  if (windows.length === 0) {
    return null;
  }
  try {
    const focused = await chrome.windows.getLastFocused({ windowTypes: ["normal"] });
    const found = windows.find((w) => w.id === focused.id);
    if (found) {
      return found;
    }
  } catch (error) {
    // No window was ever focused: the first one stands in front.
  }
  return windows[0];
}

async function windowByID(windowID) {
  let found = null;
  try {
    found = await chrome.windows.get(Number(windowID), { populate: true });
  } catch (error) {
    // No such window.
  }
  if (!found || found.type !== "normal") {
    throw new ScriptError(MISSING_OBJECT, `Can\u2019t get window id ${windowID}.`);
  }
  return found;
}

function activeTabOf(window) {
  return (window.tabs || []).find((t) => t.active) || null;
}

function tabAt(window, tabIndex) {
  const tabs = window.tabs || [];
  const index = Number(tabIndex);
  if (!Number.isInteger(index) || index < 1 || index > tabs.length) {
    throw new ScriptError(INVALID_INDEX, "Invalid index.");
  }
  return tabs[index - 1];
}

// Focuses `windowID` and waits (bounded) until the browser reports it as the focused one.
async function bringToFront(windowID) {
  await chrome.windows.update(windowID, { focused: true });
  const deadline = Date.now() + FOCUS_WAIT_MS;
  for (;;) {
    try {
      const focused = await chrome.windows.getLastFocused({ windowTypes: ["normal"] });
      if (focused.id === windowID || Date.now() >= deadline) {
        return focused.id;
      }
    } catch (error) {
      if (Date.now() >= deadline) {
        return windowID;
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

async function frontOrFail() {
  const windows = await allWindows();
  const front = await frontWindow(windows);
  if (!front) {
    throw noWindow();
  }
  return { windows, front };
}

async function frontTabOrFail() {
  const { windows, front } = await frontOrFail();
  const tab = activeTabOf(front);
  if (!tab) {
    throw noTab();
  }
  return { windows, front, tab };
}

async function perform(request) {
  switch (request.operation) {
    case "listWindows": {
      const windows = await allWindows();
      const front = await frontWindow(windows);
      const values = [];
      windows.forEach((w, at) => {
        const tab = activeTabOf(w);
        values.push(w.id, at + 1, tabTitle(tab), tabURL(tab), flag(front && w.id === front.id));
      });
      return values;
    }
    case "listTabs": {
      const w = await windowByID(request.windowID);
      const values = [];
      w.tabs.forEach((t, at) => values.push(t.id, at + 1, tabTitle(t), tabURL(t), flag(t.active)));
      return values;
    }
    case "openWindow": {
      const incognito = request.windowMode === "incognito";
      const created = await chrome.windows.create({
        incognito,
        focused: !!request.activates,
        url: request.url ? request.url : undefined,
      });
      return [created.id];
    }
    case "openTab": {
      const windows = await allWindows();
      if (windows.length === 0) {
        throw noWindow();
      }
      const target = request.windowID !== undefined && request.windowID !== null
        ? await windowByID(request.windowID)
        : await frontWindow(windows);
      const before = target.tabs.length;
      const created = await chrome.tabs.create({
        windowId: target.id,
        url: request.url ? request.url : undefined,
        active: true,
      });
      const after = (await chrome.tabs.query({ windowId: target.id })).length;
      return [before, after, created.id];
    }
    case "closeWindow": {
      const w = await windowByID(request.windowID);
      await chrome.windows.remove(w.id);
      return ["closed"];
    }
    case "closeTab": {
      const w = await windowByID(request.windowID);
      await chrome.tabs.remove(tabAt(w, request.tabIndex).id);
      return ["closed"];
    }
    case "reloadTab": {
      const w = await windowByID(request.windowID);
      await chrome.tabs.reload(tabAt(w, request.tabIndex).id);
      return ["reloaded"];
    }
    case "reloadActiveTab": {
      const w = await windowByID(request.windowID);
      const tab = activeTabOf(w);
      if (tab) {
        await chrome.tabs.reload(tab.id);
      }
      return ["reloaded"];
    }
    case "readWindowMode": {
      const w = await windowByID(request.windowID);
      return [w.incognito ? "incognito" : "normal"];
    }
    case "selectWindow":
    case "selectWindowTab":
    case "raiseWindow": {
      let w = await windowByID(request.windowID);
      if (request.operation === "selectWindowTab") {
        await chrome.tabs.update(tabAt(w, request.tabIndex).id, { active: true });
      }
      const frontID = await bringToFront(w.id);
      w = await windowByID(request.windowID);
      const tab = activeTabOf(w);
      const values = [w.id];
      if (request.operation !== "raiseWindow") {
        values.push(frontID);
      }
      if (request.operation === "selectWindowTab") {
        values.push(tab ? tab.index + 1 : 0);
      }
      values.push(tabTitle(tab), tabURL(tab));
      return values;
    }
    case "readFrontWindowID": {
      const windows = await allWindows();
      const front = await frontWindow(windows);
      if (!front) {
        throw new ScriptError(MISSING_OBJECT, "Can\u2019t get front window.");
      }
      return [front.id];
    }
    case "reportNoWindow":
      throw noWindow();
    case "activateApplication": {
      const windows = await allWindows();
      const front = await frontWindow(windows);
      if (front) {
        await bringToFront(front.id);
      }
      return [];
    }
    case "readFrontWindow": {
      const { front } = await frontOrFail();
      const tab = activeTabOf(front);
      return [front.id, tabTitle(tab), tabURL(tab), front.left, front.top,
        front.left + front.width, front.top + front.height];
    }
    case "closeFrontWindow": {
      const { windows, front } = await frontOrFail();
      await chrome.windows.remove(front.id);
      const after = await allWindows();
      return [windows.length, after.length, flag(after.some((w) => w.id === front.id))];
    }
    case "closeFrontActiveTab": {
      const { front } = await frontOrFail();
      const before = front.tabs.length;
      const tab = activeTabOf(front);
      if (before > 1 && tab) {
        await chrome.tabs.remove(tab.id);
        const after = await chrome.tabs.query({ windowId: front.id });
        return [before, after.length, "true"];
      }
      await chrome.windows.remove(front.id);
      const still = (await allWindows()).some((w) => w.id === front.id);
      return [before, 0, flag(still)];
    }
    case "selectAdjacentTab": {
      const { front, tab } = await frontTabOrFail();
      const count = front.tabs.length;
      const current = tab.index + 1;
      const next = request.direction === "previous" ? ((current + count - 2) % count) + 1 : (current % count) + 1;
      const selected = front.tabs[next - 1];
      await chrome.tabs.update(selected.id, { active: true });
      const after = activeTabOf(await windowByID(front.id));
      return [tabTitle(selected), tabURL(selected), current, next, after ? after.index + 1 : 0];
    }
    case "readActiveTab": {
      const first = await frontTabOrFail();
      const second = await frontTabOrFail();
      return [tabTitle(first.tab), tabURL(first.tab), flag(first.front.id === second.front.id),
        flag(first.tab.id === second.tab.id), flag(first.tab.index === second.tab.index)];
    }
    case "navigateActiveTab": {
      const { tab } = await frontTabOrFail();
      const updated = await chrome.tabs.update(tab.id, { url: request.url || "" });
      return ["navigation_requested", updated.pendingUrl || updated.url || request.url || ""];
    }
    case "reloadFrontActiveTab": {
      const { front, tab } = await frontTabOrFail();
      await chrome.tabs.reload(tab.id);
      const after = activeTabOf(await windowByID(front.id));
      return ["reload_requested", flag(after !== null && after.id === tab.id)];
    }
    case "runJavaScript":
      return [await runJavaScript(request.javascript || "")];
    default:
      throw new ScriptError(RAISED_ERROR, "The operation is not understood.");
  }
}

// Whether the browser lets this extension run page scripts: with Allow User Scripts off the
// namespace is missing, or (newer browsers) its calls throw.
function userScriptsAllowed() {
  if (!chrome.userScripts || typeof chrome.userScripts.execute !== "function") {
    return false;
  }
  try {
    chrome.userScripts.getScripts().catch(() => {});
    return true;
  } catch (error) {
    return false;
  }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function exists(get) {
  try {
    await get();
    return true;
  } catch (error) {
    return false;
  }
}

// The user-script world's policy: it lets a script evaluate code where the page's policy forbids it.
const WORLD_POLICY = "script-src 'self' 'unsafe-eval'";
let worldConfigured = null;

// Sets the world's policy once for this worker, before its first script. The browser keeps the
// policy in the profile and gives it to the renderers that start after the extension has loaded;
// those already running then (the tabs it opens as it starts) never get it, and setting the same
// policy again tells them nothing. Reset first, the setting is a change, which reaches every
// renderer. Every start of the browser or load of the extension starts a new worker.
function configureWorld() {
  if (worldConfigured === null) {
    worldConfigured = (async () => {
      await chrome.userScripts.resetWorldConfiguration();
      await chrome.userScripts.configureWorld({ csp: WORLD_POLICY });
    })();
    worldConfigured.catch(() => {
      worldConfigured = null;
    });
  }
  return worldConfigured;
}

// The script runs in the user-script world of the front window's active tab: it sees the page's
// document, and the world's own policy lets it evaluate code where the page's policy forbids eval.
// A tab or window closed while it runs is told as such.
async function runJavaScript(source) {
  if (!userScriptsAllowed()) {
    throw new ScriptError(USER_SCRIPTS_OFF, "Allow User Scripts is turned off for the Mivo extension.");
  }
  const { tab } = await frontTabOrFail();
  let removal = null;
  let removed;
  const removedNow = new Promise((resolve) => {
    removed = resolve;
  });
  const onRemoved = (tabId, info) => {
    if (tabId === tab.id) {
      removal = info && info.isWindowClosing ? WINDOW_CLOSED : TAB_CLOSED;
      removed();
    }
  };
  chrome.tabs.onRemoved.addListener(onRemoved);
  try {
    const execution = (async () => {
      await configureWorld();
      return chrome.userScripts.execute({
        target: { tabId: tab.id },
        js: [{ code: source }],
        world: "USER_SCRIPT",
        injectImmediately: true,
      });
    })();
    const outcome = await Promise.race([
      execution.then((results) => ({ results }), (error) => ({ error })),
      removedNow.then(() => ({})),
    ]);
    if (removal === null && outcome.error !== undefined && !(await exists(() => chrome.tabs.get(tab.id)))) {
      // The tab went; its removal may be told a moment later.
      await Promise.race([removedNow, pause(REMOVAL_WAIT_MS)]);
      if (removal === null) {
        removal = (await exists(() => chrome.windows.get(tab.windowId))) ? TAB_CLOSED : WINDOW_CLOSED;
      }
    }
    if (removal === WINDOW_CLOSED) {
      throw new ScriptError(WINDOW_CLOSED, "The window closed before the script finished.");
    }
    if (removal === TAB_CLOSED) {
      throw new ScriptError(TAB_CLOSED, "The tab closed before the script finished.");
    }
    if (outcome.error !== undefined) {
      throw outcome.error;
    }
    const first = outcome.results && outcome.results[0];
    if (!first || first.error !== undefined) {
      throw new ScriptError(RAISED_ERROR, first && first.error ? String(first.error) : "The script did not run.");
    }
    return first.result === undefined || first.result === null ? "" : String(first.result);
  } finally {
    chrome.tabs.onRemoved.removeListener(onRemoved);
  }
}

chrome.runtime.onStartup.addListener(connect);
chrome.runtime.onInstalled.addListener(connect);
chrome.alarms.onAlarm.addListener((alarm) => {
  if (alarm.name === RECONNECT_ALARM) {
    connect();
  }
});
// Wakes the worker to connect again after the browser has ended it while Mivo was away.
chrome.alarms.create(RECONNECT_ALARM, { periodInMinutes: 0.5 });
connect();
