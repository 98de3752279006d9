// The screen as the page draws it: the 25 rows one below the other, no
// row reaching into the next, and every underscore of the usage screen
// (its logo has rows of them) drawn, not covered by the row below.
'use strict';

const session = require('./page_session');

// The attribute's background colours (its bits 4 to 6): the CGA palette.
const BackgroundColours = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xaa], [0x00, 0xaa, 0x00], [0x00, 0xaa, 0xaa],
  [0xaa, 0x00, 0x00], [0xaa, 0x00, 0xaa], [0xaa, 0x55, 0x00], [0xaa, 0xaa, 0xaa],
];
const Underscore = 0x5f;

// Each row's box and the span of the boxes its cells' text takes.
async function rowBoxes(page) {
  return page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return Array.from(document.querySelectorAll('#screen .row'), (row) => {
      const box = row.getBoundingClientRect();
      let top = Infinity;
      let bottom = -Infinity;
      // The runs' boxes (their backgrounds) and the glyphs' boxes of their text.
      const range = document.createRange();
      for (const cellRun of row.children) {
        range.selectNodeContents(cellRun);
        for (const rect of [...cellRun.getClientRects(), ...range.getClientRects()]) {
          top = Math.min(top, rect.top);
          bottom = Math.max(bottom, rect.bottom);
        }
      }
      return {left: box.left, top: box.top, width: box.width, bottom: box.bottom,
        textTop: top, textBottom: bottom};
    });
  });
}

function checkRows(rows, problems) {
  const slack = 0.5;  // a rounded pixel
  if (rows.length !== 25) problems.push(`the screen has ${rows.length} rows, not 25`);
  rows.forEach((row, i) => {
    if (row.textTop < row.top - slack || row.textBottom > row.bottom + slack) {
      problems.push(`row ${i + 1}: its text reaches from ${row.textTop} to ${row.textBottom}, ` +
          `outside the row (${row.top} to ${row.bottom})`);
    }
    const next = rows[i + 1];
    if (next && next.top < row.bottom - slack) {
      problems.push(`row ${i + 2} begins at ${next.top}, above the end of row ${i + 1} (${row.bottom})`);
    }
  });
}

// For each cell (its box in the picture), how many pixels of the picture
// (a PNG) stand out from the cell's background colour.
async function pixelsApart(page, png, cells) {
  return page.evaluate(async (base64, cells) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const image = context.getImageData(0, 0, bitmap.width, bitmap.height);
    return cells.map(({box, colour}) => {
      let apart = 0;
      for (let y = Math.ceil(box.top); y < Math.floor(box.bottom); y++) {
        for (let x = Math.ceil(box.left); x < Math.floor(box.right); x++) {
          const i = 4 * (y * image.width + x);
          const distance = Math.abs(image.data[i] - colour[0]) +
              Math.abs(image.data[i + 1] - colour[1]) + Math.abs(image.data[i + 2] - colour[2]);
          if (distance > 96) apart++;
        }
      }
      return apart;
    });
  }, png, cells);
}

// Every underscore cell above the last row: some of its pixels drawn
// inside the cell's own row.
async function checkUnderscores(page, rows, problems) {
  const {cells} = await page.evaluate(() => window.zobrix.screen());
  const underscores = [];
  for (let i = 0; i < 24 * 80; i++) {
    if (cells[i][0] !== Underscore) continue;
    const row = rows[Math.floor(i / 80)];
    const width = row.width / 80;
    const left = (i % 80) * width;
    underscores.push({index: i, colour: BackgroundColours[(cells[i][1] >> 4) & 7],
      box: {left, right: left + width, top: row.top - rows[0].top, bottom: row.bottom - rows[0].top}});
  }
  if (underscores.length === 0) {
    problems.push('the usage screen shows no underscore above its last row');
    return;
  }
  const last = rows[rows.length - 1];
  const clip = {x: rows[0].left, y: rows[0].top, width: rows[0].width, height: last.bottom - rows[0].top};
  const png = await page.screenshot({clip, encoding: 'base64'});
  const drawn = await pixelsApart(page, png, underscores);
  underscores.forEach(({index}, n) => {
    if (drawn[n] > 0) return;
    problems.push(`the underscore at row ${Math.floor(index / 80) + 1}, column ${index % 80 + 1} ` +
        'is not drawn in its row');
  });
}

// The screen's text selected whole and copied: 25 lines of 80 characters.
async function checkSelection(page, problems) {
  const lines = await page.evaluate(() => {
    const selection = window.getSelection();
    selection.selectAllChildren(document.getElementById('screen'));
    const text = selection.toString();
    selection.removeAllRanges();
    return text.replace(/\n$/, '').split('\n').map((line) => [...line].length);
  });
  if (lines.length !== 25 || lines.some((length) => length !== 80)) {
    problems.push(`the selected screen gives lines of ${lines.join(', ')} characters, not 25 of 80`);
  }
}

async function layout(context) {
  const page = await session.openPage(context.browser, context.url);
  // A tab in the background draws no frames: the screen is drawn once a frame.
  await page.bringToFront();
  const problems = [];
  for (const [width, height] of [[1024, 768], [1600, 900], [640, 480]]) {
    await page.setViewport({width, height});
    const rows = await rowBoxes(page);
    const found = [];
    checkRows(rows, found);
    await checkUnderscores(page, rows, found);
    await checkSelection(page, found);
    problems.push(...found.map((problem) => `${width}x${height}: ${problem}`));
  }
  problems.push(...page.zobrixProblems.splice(0));
  await page.close();
  return session.say('layout.rows_apart_and_every_underscore_drawn', problems);
}

module.exports = {layout};
