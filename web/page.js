// The page: the plotter's module drawing into the canvas, the definition
// files in editors beside it. Every key on the canvas goes to the module,
// which turns it into the window's key codes; every edit writes the editor's
// file and the picture is drawn again from it at once. The raster's size, the
// palette, the stages and the mouse's codes come from the module too.
// The work (the files' bytes and the View) is kept in the browser's storage
// as it changes and comes back on the next visit; a link carries it too.
import createCurvplot from "./curvplot-page.js";
// The editors are CodeMirror's, which scripts/build-web bundles into the
// page's script.
import { EditorState, StateEffect, StateField, RangeSet, Text } from "@codemirror/state";
import { EditorView, Decoration, GutterMarker, gutter, keymap, lineNumbers } from "@codemirror/view";
import {
  cursorDocEnd,
  cursorDocStart,
  cursorLineBoundaryBackward,
  cursorLineBoundaryForward,
  cursorPageDown,
  cursorPageUp,
  history as undoHistory,
  historyKeymap,
  selectAll,
  selectDocEnd,
  selectDocStart,
  selectLineBoundaryBackward,
  selectLineBoundaryForward,
  selectPageDown,
  selectPageUp,
} from "@codemirror/commands";

// Where the work is kept (see "Keeping the work in the browser").
const DATABASE = "curvplot-page";
const STORE = "work";
// The storage is opened while the module starts.
const storageOpening = Promise.all([openDatabase(), claimWork()]);
const plotter = await createCurvplot();
const CONSTANTS = JSON.parse(plotter.UTF8ToString(plotter._page_constants()));
const COLUMNS = CONSTANTS.columns;
const ROWS = CONSTANTS.rows;
const MAX_FILES = CONSTANTS.maxFiles;
const PALETTE = CONSTANTS.palette;
const STAGE = CONSTANTS.stage;
const MOUSE = CONSTANTS.mouse;
const BUTTON = CONSTANTS.button;
const MODIFIER = CONSTANTS.modifier;
const BOX_COLOUR = CONSTANTS.boxColour;
const EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2\n";
const NEW_FILE = "\ncos(x)\n";
// The largest file Open… reads into an editor: the module's file system
// keeps a copy of each file's bytes beside the editor's text.
const OPEN_LIMIT = 64 * 1024 * 1024;
// Browsers scroll 100 pixels for one notch of a mouse wheel, or 3 lines.
const PIXELS_PER_NOTCH = 100;
const LINES_PER_NOTCH = 3;
// How many numbers the View is handed over as (see page_view).
const VIEW_FIELDS = 12;

// Room in the module's memory for the names of a key.
const KEY_NAME_ROOM = 64;
const keyName = plotter._malloc(KEY_NAME_ROOM);
const codeName = plotter._malloc(KEY_NAME_ROOM);

// The key codes of one key press, as the window gives them; none for a key
// that gives none.
function keyCodes(event) {
  const alt = event.altKey && !event.getModifierState("AltGraph");
  const modifiers = (event.shiftKey ? MODIFIER.shift : 0) | (event.ctrlKey ? MODIFIER.ctrl : 0) | (alt ? MODIFIER.alt : 0);
  const typed = [...event.key].length === 1 ? event.key.codePointAt(0) : -1;
  plotter.stringToUTF8(event.key, keyName, KEY_NAME_ROOM);
  plotter.stringToUTF8(event.code, codeName, KEY_NAME_ROOM);
  const count = plotter._page_key_codes(keyName, codeName, typed, modifiers);
  const codes = [];
  for (let i = 0; i < count; ++i) codes.push(plotter._page_key_code(i));
  return codes;
}

const canvas = document.getElementById("picture");
const context = canvas.getContext("2d", { alpha: false });
let image = context.createImageData(COLUMNS, ROWS);
let imageWords = new Uint32Array(image.data.buffer);
const readOut = document.getElementById("read-out");
const editors = document.getElementById("editors");
const storageNote = document.getElementById("storage-note");
const linkNote = document.getElementById("link-note");
const encoder = new TextEncoder();
// The editor shows a file's bytes as UTF-8, a byte-order mark included as
// U+FEFF, so that it is written back with the text.
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

// The palette as the canvas's words: red in the lowest byte.
const paletteWords = new Uint32Array(PALETTE.map(([r, g, b]) => (0xff000000 | (b << 16) | (g << 8) | r) >>> 0));

let stage = STAGE.questions;
let pointer = null; // the raster pixel under the pointer, or null
let unwritten = []; // the files whose last edit could not be written
let notice = ""; // what the last Open… could not do

// The View's fields as the module gives them (see page_view).
function viewFields() {
  const at = plotter._page_view() >> 3;
  return [...plotter.HEAPF64.subarray(at, at + VIEW_FIELDS)];
}

// The canvas at the picture's size.
function sizeCanvas() {
  const fields = viewFields();
  const [width, height] = [fields[10], fields[11]];
  if (canvas.width === width && canvas.height === height) return;
  canvas.width = width;
  canvas.height = height;
  image = context.createImageData(width, height);
  imageWords = new Uint32Array(image.data.buffer);
  fitScale();
}

function paint() {
  sizeCanvas();
  const label = viewText();
  if (canvas.getAttribute("aria-label") !== label) canvas.setAttribute("aria-label", label);
  document.getElementById("answer-row").hidden = stage !== STAGE.questions;
  document.getElementById("commands").hidden = stage !== STAGE.picture;
  const pixels = plotter.HEAPU8.subarray(plotter._page_pixels(), plotter._page_pixels() + imageWords.length);
  for (let i = 0; i < pixels.length; ++i) imageWords[i] = paletteWords[pixels[i] & 15];
  context.putImageData(image, 0, 0);
  outlineBox();
  showReadOut();
}

// The box a right drag holds, outlined over the picture one pixel wide;
// the raster keeps the picture under it.
function outlineBox() {
  const at = plotter._page_box() >> 2;
  const [left, top, right, bottom] = plotter.HEAP32.subarray(at, at + 4);
  if (right < left) return;
  const [r, g, b] = PALETTE[BOX_COLOUR];
  context.fillStyle = `rgb(${r}, ${g}, ${b})`;
  const width = right - left + 1;
  const height = bottom - top + 1;
  context.fillRect(left, top, width, 1);
  context.fillRect(left, bottom, width, 1);
  context.fillRect(left, top, 1, height);
  context.fillRect(right, top, 1, height);
}

// What the picture shows, in words: the title's text of the View, or the
// questions' note. The canvas's text alternative.
function viewText() {
  if (stage === STAGE.ended) return `curvplot ended (exit status ${plotter._page_status()})`;
  return plotter.UTF8ToString(plotter._page_read_out(0, -1, -1));
}

// Says a text to a screen reader, once.
function announce(text) {
  const region = document.getElementById("announce");
  region.textContent = region.textContent === text ? text + "\u00a0" : text;
}

function showReadOut() {
  let text;
  if (stage === STAGE.ended) {
    text = "curvplot ended (exit status " + plotter._page_status() + "): Start again asks the questions anew";
  } else {
    const at = pointer || { x: -1, y: -1 };
    text = plotter.UTF8ToString(plotter._page_read_out(pointer ? 1 : 0, at.x, at.y));
  }
  if (unwritten.length > 0) text += "\n" + unwritten.join(", ") + ": too large to write; the picture keeps the last text";
  if (notice) text += "\n" + notice;
  if (readOut.textContent !== text) readOut.textContent = text;
}

// ---- The definition files -----------------------------------------------

// Each editor: its element, its CodeMirror view, and its file's bytes, which are
// what the module reads, what Save writes and what is kept. An opened file's
// bytes stay as they were until the text is edited.
const files = [];

// An editor's file keeps its name whichever editors before it come and go:
// the editor's slot among the names.
function fileName(index) {
  return CONSTANTS.fileNames[files[index].slot];
}

// Tells the module which file each function is read from.
function useFiles() {
  files.forEach((file, index) => plotter._page_use_file(index, file.slot));
}

// Writes a file's bytes to the module's file system, which keeps the very
// array (each edit makes a new one) rather than a copy; false when it could
// not (the file then keeps its last bytes).
function writeFile(index) {
  try {
    plotter.FS.writeFile(fileName(index), files[index].bytes, { canOwn: true });
    return true;
  } catch {
    return false;
  }
}

function writeFiles(indexes) {
  for (const index of indexes) {
    unwritten = unwritten.filter((name) => name !== fileName(index));
    if (!writeFile(index)) unwritten.push(fileName(index));
    checkSoon(files[index]);
  }
}

function allIndexes() {
  return files.map((_, index) => index);
}

// Files changed: written (and checked), the picture drawn again from them, and kept.
function filesChanged(indexes) {
  writeFiles(indexes);
  useFiles();
  plotter._page_files_changed(files.length);
  paint();
  for (const index of indexes) keepSoon(files[index]);
  keepSoon("state");
}

// ---- What curvplot-check says of each file --------------------------------

// Files up to this size are checked at each edit; larger ones a moment
// after they change, when nothing else is waiting, as a check reads the
// whole file.
const CHECK_AT_ONCE = 256 * 1024;
const CHECK_DELAY_MS = 300;

// Larger files are not checked here: a check of 64 MB takes seconds, which
// the page would stand still for. curvplot-check checks them.
const CHECK_LIMIT = 8 * 1024 * 1024;

function checkSoon(file) {
  clearTimeout(file.checkTimer);
  if (file.bytes.length > CHECK_LIMIT) {
    file.element.querySelector(".check").textContent =
      `${fileName(indexOf(file))}: ${file.bytes.length} bytes, more than the page checks (${CHECK_LIMIT}): ` +
      "curvplot-check checks it\n";
  } else if (file.bytes.length <= CHECK_AT_ONCE) showCheck(file);
  else file.checkTimer = setTimeout(() => showCheck(file), CHECK_DELAY_MS);
}

// The check's report under the editor, in the check's own words: the
// pieces' count, each diagnostic (a click on it puts the caret at its
// place), the counts.
function showCheck(file) {
  const index = indexOf(file);
  if (index < 0) return;
  const count = plotter._page_check(file.slot);
  const marks = plotter._page_check_marks() >> 2;
  const part = (which) => plotter.UTF8ToString(plotter._page_check_part(which));
  const report = file.element.querySelector(".check");
  report.replaceChildren(part(-1));
  const diagnostics = [];
  for (let i = 0; i < count; ++i) {
    const at = marks + 3 * i;
    const place = { line: plotter.HEAP32[at], column: plotter.HEAP32[at + 1] };
    const error = plotter.HEAP32[at + 2] === 1;
    diagnostics.push({ line: place.line, error });
    const item = document.createElement("span");
    item.className = error ? "diagnostic error" : "diagnostic warning";
    item.tabIndex = 0;
    item.setAttribute("role", "button");
    item.textContent = part(i);
    item.addEventListener("click", () => moveCaret(file, place));
    item.addEventListener("keydown", (event) => {
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        moveCaret(file, place);
      }
    });
    report.append(item);
  }
  report.append(part(-2));
  markDiagnostics(file, diagnostics);
}

// Puts the editor's caret at a diagnostic's line and byte column.
function moveCaret(file, place) {
  const doc = file.view.state.doc;
  const line = doc.line(Math.min(Math.max(place.line, 1), doc.lines));
  let characters = 0;
  let bytes = 0;
  for (const character of line.text) {
    if (bytes >= place.column - 1) break;
    bytes += encoder.encode(character).length;
    characters += character.length;
  }
  file.view.focus();
  file.view.dispatch({ selection: { anchor: line.from + characters }, scrollIntoView: true });
}

// The lines a diagnostic names, marked in the editor: the line itself, and a
// sign in the gutter beside it (an error's over a warning's).
const setDiagnostics = StateEffect.define();

class DiagnosticSign extends GutterMarker {
  constructor(error) {
    super();
    this.error = error;
  }
  eq(other) {
    return other.error === this.error;
  }
  toDOM() {
    const sign = document.createElement("span");
    sign.className = this.error ? "sign error" : "sign warning";
    sign.textContent = this.error ? "\u25cf" : "\u25b2";
    return sign;
  }
}
const ERROR_SIGN = new DiagnosticSign(true);
const WARNING_SIGN = new DiagnosticSign(false);
const ERROR_LINE = Decoration.line({ class: "diagnostic-line error" });
const WARNING_LINE = Decoration.line({ class: "diagnostic-line warning" });

const diagnosticsField = StateField.define({
  create: () => ({ lines: Decoration.none, signs: RangeSet.empty }),
  update(marked, transaction) {
    for (const effect of transaction.effects) if (effect.is(setDiagnostics)) return effect.value;
    if (!transaction.docChanged) return marked;
    return { lines: marked.lines.map(transaction.changes), signs: marked.signs.map(transaction.changes) };
  },
  provide: (field) => EditorView.decorations.from(field, (marked) => marked.lines),
});

// Marks the lines of these diagnostics ({ line, error }) in the editor.
function markDiagnostics(file, diagnostics) {
  const doc = file.view.state.doc;
  const byLine = new Map();
  for (const { line, error } of diagnostics) {
    const number = Math.min(Math.max(line, 1), doc.lines);
    byLine.set(number, byLine.get(number) || error);
  }
  if (byLine.size === 0 && file.view.state.field(diagnosticsField).lines.size === 0) return;
  const lines = [];
  const signs = [];
  for (const [number, error] of [...byLine].sort((a, b) => a[0] - b[0])) {
    const from = doc.line(number).from;
    lines.push((error ? ERROR_LINE : WARNING_LINE).range(from));
    signs.push((error ? ERROR_SIGN : WARNING_SIGN).range(from));
  }
  file.view.dispatch({ effects: setDiagnostics.of({ lines: Decoration.set(lines), signs: RangeSet.of(signs) }) });
}

const diagnosticsGutter = gutter({
  class: "diagnostics",
  markers: (view) => view.state.field(diagnosticsField).signs,
});

// What an editor cannot show of its bytes as they are: { kind: words },
// empty when the text shows them exactly; and whether they are plain: ASCII
// with LF line ends, the text's characters one for one.
function scanBytes(bytes) {
  const marks = {};
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
    marks.bom = "a byte-order mark (BOM) at the start";
  }
  let line = 1;
  let firstLoneCr = 0;
  let loneCrs = 0;
  let crLfs = 0;
  let high = 0;
  for (let i = 0; i < bytes.length; ++i) {
    high |= bytes[i];
    if (bytes[i] === 13) {
      if (bytes[i + 1] === 10) {
        ++crLfs;
      } else {
        ++loneCrs;
        if (firstLoneCr === 0) firstLoneCr = line;
      }
    }
    if (bytes[i] === 10) ++line;
  }
  if (loneCrs > 0) {
    marks.cr = `${plural(loneCrs, "carriage return")} not before a line feed (CR), the first on line ${firstLoneCr}`;
  }
  if (crLfs > 0) marks.crlf = `${plural(crLfs, "CR LF line end")}`;
  const notUtf8 = high < 0x80 ? -1 : firstInvalidUtf8(bytes);
  if (notUtf8 >= 0) marks.utf8 = `bytes that are not UTF-8, shown as \uFFFD, the first on line ${lineOf(bytes, notUtf8)}`;
  return { marks, plain: high < 0x80 && loneCrs === 0 && crLfs === 0 };
}

// The bytes of an edited text: UTF-8 with the line ends of the file it was
// (CR LF when its first line ended so), a BOM kept as U+FEFF.
function textBytes(text, crLf) {
  return encoder.encode(crLf ? text.replace(/\n/g, "\r\n") : text);
}

function endsLinesWithCrLf(bytes) {
  const end = bytes.indexOf(10);
  return end > 0 && bytes[end - 1] === 13;
}

function plural(count, word) {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

function lineOf(bytes, at) {
  let line = 1;
  for (let i = 0; i < at; ++i) if (bytes[i] === 10) ++line;
  return line;
}

// The offset of the first byte that does not decode as UTF-8, or -1.
function firstInvalidUtf8(bytes) {
  try {
    new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
    return -1;
  } catch {
    for (let i = 0; i < bytes.length; ) {
      const b = bytes[i];
      const length = b < 0x80 ? 1 : b >= 0xc2 && b < 0xe0 ? 2 : b >= 0xe0 && b < 0xf0 ? 3 : b >= 0xf0 && b < 0xf5 ? 4 : 0;
      if (length === 0 || i + length > bytes.length) return i;
      try {
        new TextDecoder("utf-8", { fatal: true }).decode(bytes.subarray(i, i + length));
      } catch {
        return i;
      }
      i += length;
    }
    return -1;
  }
}

// Shows, beside the editor, what of its file's bytes the text cannot show,
// or what an edit has had to change of them (the marks' words).
function showMarks(file) {
  const note = file.element.querySelector(".marks");
  let text = "";
  if (file.changed.length > 0) {
    text = `The edit wrote this file anew as UTF-8 text: it changed ${file.changed.join("; ")}.`;
  } else {
    const marks = Object.values(file.marks);
    if (marks.length > 0) text = `This file holds ${marks.join("; ")}. They are kept byte for byte until the text is edited.`;
  }
  note.textContent = text;
  note.hidden = text === "";
}

function download(name, blob) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

// Each editor named for its file and keyed by its curve's colour, which
// follows the editors' order.
function renameEditors() {
  files.forEach((file, index) => {
    const name = fileName(index);
    const colour = CONSTANTS.curveColours[index];
    const [r, g, b] = PALETTE[colour];
    const element = file.element;
    element.querySelector(".name").textContent = name;
    element.querySelector(".swatch").style.background = `rgb(${r}, ${g}, ${b})`;
    element.querySelector(".colour").textContent = ` (${CONSTANTS.colourNames[colour]})`;
    element.querySelector(".open").setAttribute("aria-label", `Open into ${name}`);
    element.querySelector(".save").setAttribute("aria-label", `Save ${name}`);
    element.querySelector(".remove").setAttribute("aria-label", `Remove ${name}`);
    element.querySelector(".remove").disabled = files.length === 1;
  });
  document.getElementById("add-file").disabled = files.length >= MAX_FILES;
}

function indexOf(file) {
  return files.indexOf(file);
}

// The keys that move through a whole text, which the browser's own would
// take only through the lines laid out (Tab is left to move the focus on).
const movingKeys = [
  { key: "Mod-a", run: selectAll },
  { key: "Mod-Home", run: cursorDocStart, shift: selectDocStart },
  { key: "Mod-End", run: cursorDocEnd, shift: selectDocEnd },
  { key: "Home", run: cursorLineBoundaryBackward, shift: selectLineBoundaryBackward, preventDefault: true },
  { key: "End", run: cursorLineBoundaryForward, shift: selectLineBoundaryForward, preventDefault: true },
  { key: "PageUp", run: cursorPageUp, shift: selectPageUp },
  { key: "PageDown", run: cursorPageDown, shift: selectPageDown },
];

// The editor of each file: CodeMirror, which lays out only the lines in
// view, so that a file of tens of megabytes is edited as a short one is;
// line numbers, the undo history of the edits since the file was put in
// (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y), and the check's diagnostics marked
// beside their lines.
function editorState(file, text) {
  return EditorState.create({
    doc: text,
    extensions: [
      lineNumbers(),
      undoHistory(),
      keymap.of([...historyKeymap, ...movingKeys]),
      diagnosticsField,
      diagnosticsGutter,
      EditorView.contentAttributes.of({ "aria-labelledby": file.labelId }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) edited(file, update.changes);
      }),
    ],
  });
}

// Puts bytes into a file's editor, as they are. A text without CRs is cut
// into its lines here, which is twice as fast for tens of megabytes as the
// editor's own cut at every kind of line end.
function setBytes(file, bytes) {
  file.bytes = bytes;
  ({ marks: file.marks, plain: file.plain } = scanBytes(bytes));
  const decoded = decoder.decode(bytes);
  const text = decoded.includes("\r") ? decoded : Text.of(decoded.split("\n"));
  if (file.view) file.view.setState(editorState(file, text));
  else file.view = new EditorView({ state: editorState(file, text), parent: file.element.querySelector(".text") });
  file.opened = { doc: file.view.state.doc, bytes, marks: file.marks, plain: file.plain };
  file.changed = [];
  showMarks(file);
}

// The bytes of an edited file. Plain bytes take the edit where it was made
// (their offsets are the text's); others are written anew from the text, in
// UTF-8 with the line ends of their first line, and what that changed of
// them is said beside the editor. A text undone back to the one put in the
// editor has that text's bytes again, as they were.
function edited(file, changes) {
  if (file.view.state.doc.eq(file.opened.doc)) {
    ({ bytes: file.bytes, marks: file.marks, plain: file.plain } = file.opened);
    file.changed = [];
  } else if (file.plain) {
    const pieces = [];
    let kept = 0;
    let plain = true;
    changes.iterChanges((from, to, _fromB, _toB, inserted) => {
      pieces.push(file.bytes.subarray(kept, from));
      const text = inserted.toString();
      plain &&= !/[^\0-\x7f]/.test(text);
      pieces.push(encoder.encode(text));
      kept = to;
    });
    pieces.push(file.bytes.subarray(kept));
    const bytes = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
    let at = 0;
    for (const piece of pieces) {
      bytes.set(piece, at);
      at += piece.length;
    }
    file.bytes = bytes;
    if (!plain) ({ marks: file.marks, plain: file.plain } = scanBytes(bytes));
  } else {
    const before = file.marks;
    file.bytes = textBytes(file.view.state.doc.toString(), endsLinesWithCrLf(file.bytes));
    ({ marks: file.marks, plain: file.plain } = scanBytes(file.bytes));
    for (const kind of Object.keys(before)) if (!(kind in file.marks)) file.changed.push(before[kind]);
  }
  showMarks(file);
  filesChanged([indexOf(file)]);
}

let editorsMade = 0; // for the editors' element ids

// The lowest slot no editor has.
function freeSlot() {
  for (let slot = 0; ; ++slot) if (!files.some((file) => file.slot === slot)) return slot;
}

function addEditor(bytes, slot = freeSlot()) {
  const element = document.createElement("div");
  element.className = "editor";
  element.innerHTML =
    '<header><span class="swatch" aria-hidden="true"></span>' +
    '<span class="label"><span class="name"></span><span class="colour"></span></span>' +
    '<button type="button" class="open" title="Open a file from this computer into the editor">Open…</button>' +
    '<button type="button" class="save" title="Save the editor\'s file">Save</button>' +
    '<button type="button" class="remove" title="Remove this function">Remove</button>' +
    '<input type="file" hidden></header>' +
    '<p class="marks" hidden></p>' +
    '<div class="text"></div>' +
    '<pre class="check"></pre>';
  const file = { element, view: null, bytes: null, marks: {}, plain: true, changed: [], checkTimer: 0, slot };
  file.labelId = `editor-${++editorsMade}`;
  element.querySelector(".label").id = file.labelId;
  setBytes(file, bytes);
  const chooser = element.querySelector("input");
  element.querySelector(".open").addEventListener("click", () => chooser.click());
  chooser.addEventListener("change", () => {
    const chosen = chooser.files[0];
    if (!chosen) return;
    chooser.value = "";
    if (chosen.size > OPEN_LIMIT) {
      notice = `${chosen.name}: ${chosen.size} bytes, more than an editor takes (${OPEN_LIMIT}); not opened`;
      showReadOut();
      return;
    }
    notice = "";
    chosen.arrayBuffer().then((buffer) => {
      setBytes(file, new Uint8Array(buffer));
      filesChanged([indexOf(file)]);
    });
  });
  element.querySelector(".save").addEventListener("click", () => {
    download(fileName(indexOf(file)), new Blob([file.bytes], { type: "application/octet-stream" }));
  });
  element.querySelector(".remove").addEventListener("click", () => {
    if (files.length === 1) return;
    // Its file goes, and its bytes with it.
    try {
      plotter.FS.unlink(fileName(indexOf(file)));
    } catch {
      // never written: nothing to remove
    }
    files.splice(indexOf(file), 1);
    file.view.destroy();
    element.remove();
    renameEditors();
    filesChanged([]);
  });
  files.push(file);
  editors.appendChild(element);
  renameEditors();
  return file;
}

// Replaces every editor with one for each of these files' bytes.
// Replaces every editor with one for each of these files' bytes, with the
// slots given (or the first ones).
function replaceFiles(contents, slots = contents.map((_, index) => index)) {
  for (const file of files) {
    file.view.destroy();
    file.element.remove();
  }
  files.length = 0;
  unwritten = [];
  contents.forEach((bytes, index) => addEditor(bytes, slots[index]));
}

// ---- Keeping the work in the browser ------------------------------------

// The work is kept in IndexedDB, which takes texts of many megabytes: one
// record for the state (the editors' slots, the View) and one for each file's
// bytes, each written only when it changed. Only one tab of the page keeps
// it: a later tab keeps its own copy, unsaved, and says so.
const KEEP_DELAY_MS = 200;

let database = null; // null: nothing is kept
let keepsWork = true; // false in a later tab, and while a link's picture waits for an answer
const toKeep = new Set(); // "state" and the indexes of the files changed since last kept
let keepTimer = 0;
let kept = Promise.resolve();
let storageFailed = false;

function request(idbRequest) {
  return new Promise((resolve, reject) => {
    idbRequest.onsuccess = () => resolve(idbRequest.result);
    idbRequest.onerror = () => reject(idbRequest.error);
  });
}

// The database, or the error that refused it.
async function openDatabase() {
  try {
    const opening = indexedDB.open(DATABASE, 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
    return { database: await request(opening), error: null };
  } catch (error) {
    return { database: null, error };
  }
}

// Says once, beside the editors, that the work is not being kept.
function storageRefused(error) {
  if (storageFailed) return;
  storageFailed = true;
  const why = error && error.name === "QuotaExceededError" ? "is full" : "refused to keep it";
  storageNote.textContent = `The browser's storage ${why}: your work here is not being saved. Save each file to keep it.`;
  storageNote.hidden = false;
}

// The View as the module gives it, or null while the questions wait.
function currentView() {
  return stage === STAGE.questions ? null : viewFields();
}

function keepSoon(what) {
  if (!database || !keepsWork) return;
  toKeep.add(what);
  clearTimeout(keepTimer);
  keepTimer = setTimeout(keepNow, KEEP_DELAY_MS);
}

// Writes what changed since it was last kept, in one transaction.
function keepNow() {
  clearTimeout(keepTimer);
  if (!database || !keepsWork || toKeep.size === 0) return kept;
  const what = [...toKeep];
  toKeep.clear();
  kept = kept.then(
    () =>
      new Promise((resolve) => {
        try {
          const transaction = database.transaction(STORE, "readwrite");
          const store = transaction.objectStore(STORE);
          for (const item of what) {
            if (item === "state") store.put({ version: 2, slots: files.map((file) => file.slot), view: currentView() }, "state");
            else if (files.includes(item)) store.put(item.bytes, `file-${item.slot}`);
          }
          transaction.oncomplete = () => resolve();
          transaction.onerror = transaction.onabort = () => {
            storageRefused(transaction.error);
            resolve();
          };
        } catch (error) {
          storageRefused(error);
          resolve();
        }
      }),
  );
  return kept;
}

function keepEverything() {
  for (const file of files) toKeep.add(file);
  toKeep.add("state");
  return keepNow();
}

// Whether slots are 1 to MAX_FILES different slots of the files' names.
function usableSlots(slots) {
  return (
    Array.isArray(slots) &&
    slots.length >= 1 &&
    slots.length <= MAX_FILES &&
    slots.every((slot) => Number.isInteger(slot) && slot >= 0 && slot < MAX_FILES) &&
    new Set(slots).size === slots.length
  );
}

// The work kept by an earlier visit: { files, slots, view }, or null.
async function keptWork() {
  if (!database) return null;
  try {
    const store = database.transaction(STORE, "readonly").objectStore(STORE);
    const state = await request(store.get("state"));
    if (!state || state.version !== 2 || !usableSlots(state.slots)) return null;
    const contents = [];
    for (const slot of state.slots) {
      const bytes = await request(store.get(`file-${slot}`));
      contents.push(bytes instanceof Uint8Array ? bytes : new Uint8Array(0));
    }
    return { files: contents, slots: state.slots, view: Array.isArray(state.view) ? state.view : null };
  } catch {
    return null;
  }
}

// Whether this tab keeps the work: it does unless another tab of the page
// holds it.
function claimWork() {
  if (!navigator.locks) return Promise.resolve(true);
  return new Promise((resolve) => {
    navigator.locks.request("curvplot-page-work", { ifAvailable: true }, (lock) => {
      resolve(lock !== null);
      return lock !== null ? new Promise(() => {}) : undefined;
    });
  });
}

window.addEventListener("pagehide", () => keepNow());

// ---- Links ---------------------------------------------------------------

// A link carries the work in its fragment, which no browser sends to a
// server: "#plot=" and then, in base64url, the deflate-raw compression of a
// JSON line { v: 1, sizes: [bytes of each file], view: [...] or null } and
// the files' bytes one after another.
const LINK_PREFIX = "#plot=";
// Links longer than this are cut short by some mail and chat programs.
const LONG_LINK = 32 * 1024;
// What a link may unpack to: the files an editor takes, and the line before them.
const LINK_LIMIT = OPEN_LIMIT + 64 * 1024;
const HEADER_LIMIT = 4096;

function base64url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error("it is not base64url text");
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function deflate(parts) {
  const stream = new Blob(parts).stream().pipeThrough(new CompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The bytes the compressed ones unpack to, stopping as soon as they would
// be more than limit.
async function inflate(bytes, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    let part;
    try {
      part = await reader.read();
    } catch {
      throw new Error("its data is damaged (it does not unpack)");
    }
    if (part.done) break;
    total += part.value.length;
    if (total > limit) {
      reader.cancel().catch(() => {});
      throw new Error(`it unpacks to more than ${limit} bytes, more than the page takes`);
    }
    chunks.push(part.value);
  }
  const whole = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    whole.set(chunk, at);
    at += chunk.length;
  }
  return whole;
}

async function linkToWork() {
  const header = { v: 1, sizes: files.map((file) => file.bytes.length), view: currentView() };
  const packed = await deflate([JSON.stringify(header) + "\n", ...files.map((file) => file.bytes)]);
  return location.origin + location.pathname + LINK_PREFIX + base64url(packed);
}

// The work a link's fragment carries: { files, view }; throws an Error that
// says what is wrong with it.
async function workOfLink(fragment) {
  const payload = await inflate(fromBase64url(fragment.slice(LINK_PREFIX.length)), LINK_LIMIT);
  const end = payload.subarray(0, HEADER_LIMIT).indexOf(10);
  let header = null;
  try {
    header = end < 0 ? null : JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(payload.subarray(0, end)));
  } catch {
    header = null;
  }
  if (header === null || typeof header !== "object") throw new Error("its data is damaged (no description of the files)");
  if (header.v !== 1) throw new Error("it was made by another version of the page");
  const sizes = header.sizes;
  if (!Array.isArray(sizes) || sizes.length < 1 || !sizes.every((size) => Number.isInteger(size) && size >= 0)) {
    throw new Error("its data is damaged (the files' sizes)");
  }
  if (sizes.length > MAX_FILES) throw new Error(`it holds ${sizes.length} files, more than the page's ${MAX_FILES}`);
  if (sizes.reduce((sum, size) => sum + size, 0) !== payload.length - end - 1) {
    throw new Error("its data is damaged (the files' sizes do not add up)");
  }
  const view = header.view;
  const viewShape = view === null || (Array.isArray(view) && view.length === VIEW_FIELDS && view.every(Number.isFinite));
  if (!viewShape) throw new Error("its View is not one the page can draw");
  const contents = [];
  let at = end + 1;
  for (const size of sizes) {
    contents.push(payload.slice(at, at + size));
    at += size;
  }
  return { files: contents, view };
}

function sameWork(a, b) {
  if (a.files.length !== b.files.length || JSON.stringify(a.view) !== JSON.stringify(b.view)) return false;
  return a.files.every((bytes, i) => bytes.length === b.files[i].length && bytes.every((byte, j) => byte === b.files[i][j]));
}

function currentWork() {
  return { files: files.map((file) => file.bytes), slots: files.map((file) => file.slot), view: currentView() };
}

// Shows a work's files and View; false when its View cannot be drawn, and
// then the editors are as they were.
function showWholeWork(work) {
  const before = currentWork();
  replaceFiles(work.files, work.slots);
  if (showWork(work.view)) return true;
  replaceFiles(before.files, before.slots);
  if (!showWork(before.view)) start();
  return false;
}

function sayOfLink(text, choices = []) {
  linkNote.replaceChildren(text);
  for (const [label, action] of choices) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.addEventListener("click", action);
    linkNote.append(" ", button);
  }
  linkNote.hidden = false;
}

// Opens the link in the address bar, if there is one, over the work shown
// (asking first, when that is saved work):
// a damaged link is said to be so and the work stays; a link whose work
// differs from the work shown is shown, and the work is kept unchanged until
// the user says which to keep.
async function openLink(askFirst) {
  const fragment = location.hash;
  if (!fragment.startsWith(LINK_PREFIX)) return;
  history.replaceState(null, "", location.pathname + location.search);
  let work;
  try {
    work = await workOfLink(fragment);
  } catch (error) {
    sayOfLink(`This link cannot be opened: ${error.message}. Your saved work is shown.`);
    return;
  }
  const mine = currentWork();
  if (sameWork(work, mine)) return;
  const holdsWork = keepsWork;
  keepsWork = false;
  if (!showWholeWork(work)) {
    keepsWork = holdsWork;
    sayOfLink("This link cannot be opened: its View is not one the page can draw. Your saved work is shown.");
    return;
  }
  const decided = (keepLink) => {
    keepsWork = holdsWork;
    linkNote.hidden = true;
    if (!keepLink) showWholeWork(mine);
    keepEverything();
  };
  if (!askFirst) {
    decided(true);
    return;
  }
  sayOfLink("This is the picture of a link. Your saved work differs from it:", [
    ["Keep the link's work", () => decided(true)],
    ["Back to my saved work", () => decided(false)],
  ]);
}

let linkOpening = Promise.resolve(); // the opening of the last link
window.addEventListener("hashchange", () => (linkOpening = openLink(true)));

document.getElementById("copy-link").addEventListener("click", async () => {
  const link = await linkToWork();
  const field = document.getElementById("link-field");
  field.value = link;
  document.getElementById("link-warning").textContent =
    link.length > LONG_LINK ? `This link is ${link.length} characters long: some programs cut links this long.` : "";
  document.getElementById("link-out").hidden = false;
  field.select();
  if (navigator.clipboard) navigator.clipboard.writeText(link).catch(() => {});
});

// ---- The picture's events -----------------------------------------------

function start() {
  writeFiles(allIndexes());
  useFiles();
  stage = plotter._page_start(files.length);
  applySize();
  paint();
  canvas.focus();
  keepSoon("state");
}

// Shows the files with the View (as currentView gives it, null: the
// questions); false when the View cannot be drawn, and then nothing changed.
function showWork(view) {
  if (view === null) {
    start();
    return true;
  }
  if (view.length !== VIEW_FIELDS || !view.every((value) => typeof value === "number")) return false;
  writeFiles(allIndexes());
  useFiles();
  const shown = plotter._page_show_view(files.length, ...view);
  if (shown < 0) return false;
  stage = shown;
  applySize();
  paint();
  keepSoon("state");
  return true;
}

// A command done: the picture drawn again, what it shows said, the work kept.
function afterCommand() {
  const before = canvas.getAttribute("aria-label");
  paint();
  if (canvas.getAttribute("aria-label") !== before) announce(canvas.getAttribute("aria-label"));
  keepSoon("state");
}

document.getElementById("read-aloud").addEventListener("click", () => announce(readOut.textContent));

// Tab and Shift+Tab move the focus on, as on any page; Esc stays the
// plotter's key.
canvas.addEventListener("keydown", (event) => {
  if (event.key === "Tab" && !event.ctrlKey && !event.altKey) return;
  const codes = keyCodes(event);
  if (codes.length === 0) return;
  event.preventDefault();
  const saving = stage === STAGE.picture && codes.length === 1 && (codes[0] === 115 || codes[0] === 83);
  for (const code of codes) stage = plotter._page_key(code);
  afterCommand();
  if (saving) saveView();
});

// The raster pixel under a pointer event, and whether it is on the picture.
function pixelOf(event) {
  const box = canvas.getBoundingClientRect();
  const scale = (box.width - canvas.clientLeft * 2) / canvas.width;
  const x = Math.floor((event.clientX - box.left - canvas.clientLeft) / scale);
  const y = Math.floor((event.clientY - box.top - canvas.clientTop) / scale);
  return { x, y, on: x >= 0 && y >= 0 && x < canvas.width && y < canvas.height };
}

function trackPointer(event) {
  const pixel = pixelOf(event);
  pointer = pixel.on ? pixel : null;
  showReadOut();
}

function sendMouse(action, button, event, notches = 0) {
  if (stage !== STAGE.picture) return;
  const pixel = pixelOf(event);
  stage = plotter._page_mouse(action, button, pixel.on ? 1 : 0, pixel.x, pixel.y, notches);
  afterCommand();
}

function buttonOf(event) {
  return event.button === 0 ? BUTTON.left : event.button === 2 ? BUTTON.right : BUTTON.none;
}

// Touch: one finger drags as the left button does; two pinch, zooming about
// the point between them when they came down; a tap while the questions
// wait brings the answer field, and with it a phone's keyboard.
const touches = new Map(); // the fingers on the canvas: their last client point, by pointer id
let touchDrags = false; // one finger is dragging
let pinchDistance = 0; // the fingers' distance when the pinch began; 0: no pinch

function fingersApart() {
  const [a, b] = [...touches.values()];
  return Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY);
}

function startPinch() {
  touchDrags = false;
  if (stage !== STAGE.picture) return;
  const [a, b] = [...touches.values()];
  const middle = pixelOf({ clientX: (a.clientX + b.clientX) / 2, clientY: (a.clientY + b.clientY) / 2 });
  plotter._page_pinch_start(middle.x, middle.y);
  pinchDistance = fingersApart();
}

function touchDown(event) {
  touches.set(event.pointerId, { clientX: event.clientX, clientY: event.clientY });
  if (stage === STAGE.questions) {
    answerField.focus();
    return;
  }
  if (touches.size === 1) {
    touchDrags = true;
    sendMouse(MOUSE.press, BUTTON.left, event);
  } else if (touches.size === 2) {
    startPinch();
  }
}

function touchMove(event) {
  if (!touches.has(event.pointerId)) return;
  touches.set(event.pointerId, { clientX: event.clientX, clientY: event.clientY });
  if (pinchDistance > 0 && touches.size === 2) {
    const apart = fingersApart();
    if (apart > 0) {
      stage = plotter._page_pinch(pinchDistance / apart);
      afterCommand();
    }
  } else if (touchDrags) {
    sendMouse(MOUSE.move, BUTTON.none, event);
  }
}

function touchUp(event) {
  if (!touches.delete(event.pointerId)) return;
  if (touches.size < 2) pinchDistance = 0;
  if (touchDrags && touches.size === 0) {
    touchDrags = false;
    sendMouse(MOUSE.release, BUTTON.left, event);
  }
}

canvas.addEventListener("pointermove", (event) => {
  if (event.pointerType === "touch") {
    touchMove(event);
    return;
  }
  trackPointer(event);
  if ((event.buttons & 3) !== 0) sendMouse(MOUSE.move, BUTTON.none, event);
});
canvas.addEventListener("pointerleave", (event) => {
  if (event.pointerType === "touch") return;
  pointer = null;
  showReadOut();
});
canvas.addEventListener("pointerdown", (event) => {
  event.preventDefault();
  canvas.setPointerCapture(event.pointerId);
  if (event.pointerType === "touch") {
    touchDown(event);
    return;
  }
  canvas.focus();
  const button = buttonOf(event);
  if (button !== BUTTON.none) sendMouse(MOUSE.press, button, event);
});
// A lost pointer ends its gesture as a release does.
for (const type of ["pointerup", "pointercancel"]) {
  canvas.addEventListener(type, (event) => {
    if (event.pointerType === "touch") {
      touchUp(event);
      return;
    }
    const button = type === "pointercancel" ? BUTTON.left : buttonOf(event);
    if (button !== BUTTON.none) sendMouse(MOUSE.release, button, event);
  });
}
canvas.addEventListener("contextmenu", (event) => event.preventDefault());
canvas.addEventListener(
  "wheel",
  (event) => {
    event.preventDefault();
    const perNotch = event.deltaMode === 0 ? PIXELS_PER_NOTCH : event.deltaMode === 1 ? LINES_PER_NOTCH : 1;
    if (event.deltaY !== 0) sendMouse(MOUSE.wheel, BUTTON.none, event, -event.deltaY / perNotch);
  },
  { passive: false },
);

// The editors' room beside the picture, when the window is wide enough.
const EDITORS_ROOM = 360;
// The page's padding and the canvas's border, on each side.
const PAGE_PADDING = 16;
const CANVAS_BORDER = 1;

// The picture's scale: the largest whole number at which it fits beside the
// editors, or below them when the window is too narrow for both; below 1
// when even the window's width is too narrow for the picture. With Fit the
// canvas's box is the page's style's, and the picture has its device pixels.
function fitScale() {
  const [width, height] = [canvas.width, canvas.height];
  const plot = document.getElementById("plot");
  if (fitting()) {
    canvas.style.width = canvas.style.height = "";
    plot.style.maxWidth = "";
    return;
  }
  const edge = 2 * (PAGE_PADDING + CANVAS_BORDER);
  // The layout viewport's size: a phone's browser zooms out of a page wider
  // than its screen, and the window's inner size then follows the page.
  const [roomWidth, roomHeight] = [document.documentElement.clientWidth, document.documentElement.clientHeight];
  const beside = roomWidth - edge - PAGE_PADDING - EDITORS_ROOM;
  const room = beside >= width ? Math.min(beside, (roomHeight - 160) * (width / height)) : roomWidth - edge;
  const fit = room / width;
  const scale = fit >= 1 ? Math.floor(fit) : fit;
  // Shrunk, square pixels would drop whole rows and columns: a smooth scale
  // keeps every line in sight.
  canvas.classList.toggle("shrunk", scale < 1);
  canvas.style.width = width * scale + "px";
  canvas.style.height = height * scale + "px";
  plot.style.maxWidth = width * scale + 2 * CANVAS_BORDER + "px";
}

// ---- The picture's size: 640 × 480, or Fit -------------------------------
// Fit makes the picture the size of the canvas's box in device pixels, and
// follows the box as the browser's window is resized; the View keeps its
// centre and units per pixel, as the window's does. The choice is remembered.

const sizeChoice = document.getElementById("size");
const SIZE_KEY = "curvplot-size";

function fitting() {
  return sizeChoice.value === "fit";
}

try {
  sizeChoice.value = localStorage.getItem(SIZE_KEY) === "fit" ? "fit" : "fixed";
} catch {
  sizeChoice.value = "fixed";
}

// The picture's size the choice asks for, within the sizes a picture may have.
function chosenSize() {
  if (!fitting()) return [COLUMNS, ROWS];
  const ratio = window.devicePixelRatio || 1;
  const box = canvas.getBoundingClientRect();
  const clamp = (value, lowest, highest) => Math.min(highest, Math.max(lowest, Math.round(value)));
  return [
    clamp((box.width - canvas.clientLeft * 2) * ratio, CONSTANTS.minWidth, CONSTANTS.maxWidth),
    clamp((box.height - canvas.clientTop * 2) * ratio, CONSTANTS.minHeight, CONSTANTS.maxHeight),
  ];
}

function applySize() {
  canvas.classList.toggle("fit", fitting());
  fitScale();
  const [width, height] = chosenSize();
  const fields = viewFields();
  if (fields[10] === width && fields[11] === height) return;
  const resized = plotter._page_resize(width, height);
  if (resized >= 0) stage = resized;
  afterCommand();
}

sizeChoice.addEventListener("change", () => {
  try {
    localStorage.setItem(SIZE_KEY, sizeChoice.value);
  } catch {
    // a storage that refuses forgets the choice; the picture still follows it
  }
  applySize();
  canvas.focus();
});
window.addEventListener("resize", () => (fitting() ? applySize() : fitScale()));
canvas.classList.toggle("fit", fitting());
fitScale();

document.getElementById("defaults").addEventListener("click", () => {
  stage = plotter._page_take_defaults();
  afterCommand();
  canvas.focus();
});
document.getElementById("restart").addEventListener("click", () => start());

// The answer field: a line typed there goes to the questions as if typed on
// the picture, Enter included. It is there while the questions wait.
const answerField = document.getElementById("answer");
answerField.addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  event.preventDefault();
  if (stage !== STAGE.questions) return;
  for (const character of answerField.value) {
    const code = character.codePointAt(0);
    if (code >= 32 && code !== 127 && code < 256) stage = plotter._page_key(code);
  }
  stage = plotter._page_key(13);
  answerField.value = "";
  afterCommand();
  if (stage !== STAGE.questions) canvas.focus();
});

// The command buttons: each presses its key on the picture.
for (const button of document.querySelectorAll("#commands button")) {
  button.addEventListener("click", () => {
    if (stage !== STAGE.picture) return;
    stage = plotter._page_key(button.dataset.key.charCodeAt(0));
    afterCommand();
  });
}
// The picture saved as a PNG and an SVG, in the colours chosen.
const saveTheme = document.getElementById("save-theme");
function savePicture(name, type) {
  const light = Number(saveTheme.value);
  const size = type === "image/png" ? plotter._page_make_picture(1, light) : plotter._page_make_svg(light);
  if (size === 0) return;
  const at = plotter._page_picture_bytes();
  download(name, new Blob([plotter.HEAPU8.slice(at, at + size)], { type }));
}
document.getElementById("save-picture").addEventListener("click", () => savePicture("curvplot.png", "image/png"));
document.getElementById("save-svg").addEventListener("click", () => savePicture("curvplot.svg", "image/svg+xml"));

// Key s: both, named by the time as the window names them.
function saveView() {
  const now = new Date();
  const two = (n) => String(n).padStart(2, "0");
  const stem = `curvplot-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
    `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
  savePicture(`${stem}.png`, "image/png");
  savePicture(`${stem}.svg`, "image/svg+xml");
}
document.getElementById("add-file").addEventListener("click", () => {
  if (files.length >= MAX_FILES) return;
  addEditor(encoder.encode(NEW_FILE));
  filesChanged([files.length - 1]);
});
document.getElementById("new").addEventListener("click", () => {
  const anyText = files.some((file) => file.view.state.doc.toString().trim() !== "");
  if (anyText && !window.confirm("Start afresh? The text of every editor is removed.")) return;
  replaceFiles([new Uint8Array(0)]);
  start();
  keepEverything();
});

// ---- The start ----------------------------------------------------------

// The service worker keeps the page's files for the visits without a server.
if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js", { type: "module" }).catch(() => {});

const [opened, claimed] = await storageOpening;
database = opened.database;
if (opened.error) storageRefused(opened.error);
keepsWork = claimed;
if (!keepsWork) {
  storageNote.textContent =
    "The page is open in another tab, which keeps the saved work: this tab keeps its own copy, and it is not saved.";
  storageNote.hidden = false;
}
const saved = await keptWork();
if (saved) replaceFiles(saved.files, saved.slots);
else replaceFiles([encoder.encode(EXAMPLE)]);
if (!saved || !showWork(saved.view)) start();
await openLink(saved !== null);
if (!saved) keepEverything();

// For the page's test: when the first picture or question was on the
// canvas, a redraw of the files as they are without showing it, and the
// work kept now.
window.curvplotPage = {
  readyAt: performance.now(),
  redraw: () => plotter._page_files_changed(files.length),
  kept: () => keepNow(),
  fileBytes: (index) => [...files[index].bytes],
  fileLength: (index) => files[index].bytes.length,
  // An edit of editor index's whole text, as typing it would make.
  type: (index, text) => {
    const view = files[index].view;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
  },
  text: (index) => files[index].view.state.doc.toString(),
  textLength: (index) => files[index].view.state.doc.length,
  // A key in editor index at its caret: a character typed, or Backspace.
  key: (index, key) => {
    const view = files[index].view;
    const at = view.state.selection.main.head;
    if (key === "Backspace") view.dispatch({ changes: { from: at - 1, to: at }, selection: { anchor: at - 1 } });
    else view.dispatch(view.state.replaceSelection(key));
  },
  caret: (index) => files[index].view.state.selection.main.head,
  view: () => viewFields(),
  linkOpened: () => linkOpening,
};
