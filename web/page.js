// The page: the plotter's module drawing into the canvas, the definition
// files in editors beside it. Every key on the canvas goes to the module,
// which turns it into the window's key codes; every edit writes the editor's
// file and the picture is drawn again from it at once. The raster's size, the
// palette, the stages and the mouse's codes come from the module too.
import createCurvplot from "./curvplot-page.js";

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
// The largest file Open… reads into an editor: a browser's text box holds
// some hundred megabytes before the page itself runs out of memory.
const OPEN_LIMIT = 64 * 1024 * 1024;
// Browsers scroll 100 pixels for one notch of a mouse wheel, or 3 lines.
const PIXELS_PER_NOTCH = 100;
const LINES_PER_NOTCH = 3;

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
const image = context.createImageData(COLUMNS, ROWS);
const imageWords = new Uint32Array(image.data.buffer);
const readOut = document.getElementById("read-out");
const editors = document.getElementById("editors");
const encoder = new TextEncoder();

// The palette as the canvas's words: red in the lowest byte.
const paletteWords = new Uint32Array(PALETTE.map(([r, g, b]) => (0xff000000 | (b << 16) | (g << 8) | r) >>> 0));

let stage = STAGE.questions;
let pointer = null; // the raster pixel under the pointer, or null

function paint() {
  const pixels = plotter.HEAPU8.subarray(plotter._page_pixels(), plotter._page_pixels() + COLUMNS * ROWS);
  for (let i = 0; i < pixels.length; ++i) imageWords[i] = paletteWords[pixels[i] & 15];
  context.putImageData(image, 0, 0);
  outlineBox();
  showReadOut();
}

// The box a right drag holds, outlined over the picture one pixel wide;
// the raster keeps the picture under it.
function outlineBox() {
  const box = plotter.HEAP32.subarray(plotter._page_box() >> 2, (plotter._page_box() >> 2) + 5);
  if (box[0] === 0) return;
  const [r, g, b] = PALETTE[BOX_COLOUR];
  context.fillStyle = `rgb(${r}, ${g}, ${b})`;
  const [left, top, right, bottom] = [box[1], box[2], box[3], box[4]];
  const width = right - left + 1;
  const height = bottom - top + 1;
  context.fillRect(left, top, width, 1);
  context.fillRect(left, bottom, width, 1);
  context.fillRect(left, top, 1, height);
  context.fillRect(right, top, 1, height);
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

function editorAreas() {
  return [...editors.querySelectorAll("textarea")];
}

// Writes an editor's text to its file; false when the module's memory
// cannot take it (the file then keeps its last text).
function writeFile(index, text) {
  const bytes = encoder.encode(text);
  const at = plotter._malloc(bytes.length + 1);
  if (at === 0) return false;
  plotter.HEAPU8.set(bytes, at);
  const written = plotter._page_write_file(index, at, bytes.length);
  plotter._free(at);
  return written !== 0;
}

let unwritten = []; // the files whose last edit could not be written
let notice = ""; // what the last Open… could not do

function writeAllFiles() {
  unwritten = [];
  editorAreas().forEach((area, index) => {
    if (!writeFile(index, area.value)) unwritten.push(plotter.UTF8ToString(plotter._page_file_name(index)));
  });
}

// An edit: the editor's file written, the picture drawn again from it.
function fileEdited() {
  writeAllFiles();
  plotter._page_files_changed(editorAreas().length);
  paint();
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

function renameEditors() {
  [...editors.children].forEach((editor, index) => {
    editor.querySelector(".name").textContent = plotter.UTF8ToString(plotter._page_file_name(index));
    editor.querySelector(".remove").disabled = editors.children.length === 1;
  });
  document.getElementById("add-file").disabled = editors.children.length >= MAX_FILES;
}

function addEditor(text) {
  const editor = document.createElement("div");
  editor.className = "editor";
  editor.innerHTML =
    '<header><span class="name"></span>' +
    '<button type="button" class="open" title="Open a file from this computer into the editor">Open…</button>' +
    '<button type="button" class="save" title="Save the editor\'s text as a file">Save</button>' +
    '<button type="button" class="remove" title="Remove this function">Remove</button>' +
    '<input type="file" hidden></header>' +
    '<textarea spellcheck="false" autocomplete="off" aria-label="definition file"></textarea>';
  const area = editor.querySelector("textarea");
  const chooser = editor.querySelector("input");
  area.value = text;
  area.addEventListener("input", fileEdited);
  editor.querySelector(".open").addEventListener("click", () => chooser.click());
  chooser.addEventListener("change", () => {
    const file = chooser.files[0];
    if (!file) return;
    chooser.value = "";
    if (file.size > OPEN_LIMIT) {
      notice = `${file.name}: ${file.size} bytes, more than an editor takes (${OPEN_LIMIT}); not opened`;
      showReadOut();
      return;
    }
    notice = "";
    file.text().then((content) => {
      area.value = content;
      fileEdited();
    });
  });
  editor.querySelector(".save").addEventListener("click", () => {
    download(editor.querySelector(".name").textContent, new Blob([area.value], { type: "text/plain" }));
  });
  editor.querySelector(".remove").addEventListener("click", () => {
    if (editors.children.length === 1) return;
    editor.remove();
    renameEditors();
    fileEdited();
  });
  editors.appendChild(editor);
  renameEditors();
}

// ---- The picture's events -----------------------------------------------

function start() {
  writeAllFiles();
  stage = plotter._page_start(editorAreas().length);
  paint();
  canvas.focus();
}

canvas.addEventListener("keydown", (event) => {
    const codes = keyCodes(event);
  if (codes.length === 0) return;
  event.preventDefault();
  for (const code of codes) stage = plotter._page_key(code);
  paint();
});

// The raster pixel under a pointer event, and whether it is on the picture.
function pixelOf(event) {
  const box = canvas.getBoundingClientRect();
  const scale = (box.width - canvas.clientLeft * 2) / COLUMNS;
  const x = Math.floor((event.clientX - box.left - canvas.clientLeft) / scale);
  const y = Math.floor((event.clientY - box.top - canvas.clientTop) / scale);
  return { x, y, on: x >= 0 && y >= 0 && x < COLUMNS && y < ROWS };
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
  paint();
}

function buttonOf(event) {
  return event.button === 0 ? BUTTON.left : event.button === 2 ? BUTTON.right : BUTTON.none;
}

canvas.addEventListener("pointermove", (event) => {
  trackPointer(event);
  if ((event.buttons & 3) !== 0) sendMouse(MOUSE.move, BUTTON.none, event);
});
canvas.addEventListener("pointerleave", () => {
  pointer = null;
  showReadOut();
});
canvas.addEventListener("pointerdown", (event) => {
  canvas.focus();
  const button = buttonOf(event);
  if (button === BUTTON.none) return;
  event.preventDefault();
  canvas.setPointerCapture(event.pointerId);
  sendMouse(MOUSE.press, button, event);
});
canvas.addEventListener("pointerup", (event) => {
  const button = buttonOf(event);
  if (button !== BUTTON.none) sendMouse(MOUSE.release, button, event);
});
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

// The largest whole-number scale at which the picture fits beside the
// editors, at least 1.
function fitScale() {
  const room = Math.min(window.innerWidth - 48, (window.innerHeight - 120) * (COLUMNS / ROWS));
  const scale = Math.max(1, Math.floor(room / COLUMNS));
  canvas.style.width = COLUMNS * scale + "px";
  canvas.style.height = ROWS * scale + "px";
  readOut.style.maxWidth = COLUMNS * scale + "px";
}

window.addEventListener("resize", fitScale);
fitScale();

document.getElementById("defaults").addEventListener("click", () => {
    stage = plotter._page_take_defaults();
  paint();
  canvas.focus();
});
document.getElementById("restart").addEventListener("click", () => start());
document.getElementById("save-picture").addEventListener("click", () => {
    const size = plotter._page_make_picture(1);
  if (size === 0) return;
  const at = plotter._page_picture_bytes();
  download("curvplot.png", new Blob([plotter.HEAPU8.slice(at, at + size)], { type: "image/png" }));
});
document.getElementById("add-file").addEventListener("click", () => {
  if (editors.children.length >= MAX_FILES) return;
  addEditor(NEW_FILE);
  fileEdited();
});

addEditor(EXAMPLE);
start();
// For the page's test: when the questions were first on the canvas, and a
// redraw of the files as they are, without showing it.
window.curvplotPage = {
  readyAt: performance.now(),
  redraw: () => plotter._page_files_changed(editorAreas().length),
};
