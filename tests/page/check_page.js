// Opens the map pages in Debian's chromium, headless, through playwright-core, and checks what a
// user sees: the page loads without a console error, draws, the search finds authors whatever
// the accents and case, hovering and clicking show a node's details and publications, the year
// range and the legend hide what they should, and a screenshot looks right in coarse terms
// (a light background, several community colours, dark label text).
//
// Usage: node check_page.js CHROMIUM PAGE_DIR
// PAGE_DIR holds communities.html and markup.html (from write_pages), lab.html and
// lab-both.html (the bundled example in the modes "Authors" and "Authors & Publications");
// the screenshots are left there.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { test } = require("node:test");
const { chromium } = require("playwright-core");

const [executable, pageDir] = process.argv.slice(2);
const shotDir = pageDir;
const FLAGS = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];

// Opens `file` in a new browser with an empty profile; returns the page and the console errors.
async function open(name) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "orvel-page-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: executable, headless: true, args: FLAGS, viewport: { width: 1200, height: 800 },
  });
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  // Nothing but the file itself may be loaded.
  await page.route((url) => !url.href.startsWith("file:"), (route) => {
    errors.push(`request to ${route.request().url()}`);
    return route.abort();
  });
  await page.goto("file://" + path.resolve(pageDir, name + ".html"));
  await page.waitForFunction(() => window.orvelMap !== undefined);
  await page.waitForTimeout(300);
  const close = async () => { await context.close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return { page, errors, close };
}

// The position in the window of the node labelled `label`.
const nodePosition = (page, label) => page.evaluate((text) => {
  const { renderer, data } = window.orvelMap;
  const i = data.nodes.label.indexOf(text);
  const at = renderer.framedGraphToViewport(renderer.getNodeDisplayData(String(i)));
  const map = renderer.getContainer().getBoundingClientRect();
  return { x: map.left + at.x, y: map.top + at.y };
}, label);

// Coarse figures of a screenshot, read by the browser's own PNG decoder: the share of the most
// common colour and its lightness, the hues present over enough pixels, the dark pixels.
async function screenshotFigures(page, file) {
  const png = await page.screenshot({ path: file });
  return page.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    // The map only: right of the panel.
    const { data } = context.getImageData(320, 0, image.width - 320, image.height);
    const counts = new Map(), hues = new Array(24).fill(0);
    let dark = 0;
    for (let p = 0; p < data.length; p += 4) {
      const [r, g, b] = [data[p], data[p + 1], data[p + 2]];
      const key = (r << 16) | (g << 8) | b;
      counts.set(key, (counts.get(key) || 0) + 1);
      const max = Math.max(r, g, b), min = Math.min(r, g, b);
      if (0.3 * r + 0.59 * g + 0.11 * b < 50) ++dark;
      if (max > 80 && (max - min) / max > 0.45) {
        let h = max === r ? (g - b) / (max - min) : max === g ? 2 + (b - r) / (max - min) : 4 + (r - g) / (max - min);
        hues[Math.floor((((h * 60) % 360) + 360) % 360 / 15)]++;
      }
    }
    const [background, most] = [...counts.entries()].reduce((a, b) => (b[1] > a[1] ? b : a));
    const [r, g, b] = [background >> 16, (background >> 8) & 255, background & 255];
    return {
      backgroundShare: most / (data.length / 4), backgroundLight: 0.3 * r + 0.59 * g + 0.11 * b,
      hues: hues.filter((n) => n > 150).length, dark,
    };
  }, "data:image/png;base64," + png.toString("base64"));
}

test("the community map draws, searches, selects, filters and toggles", async () => {
  const { page, errors, close } = await open("communities");
  try {
    const figures = await screenshotFigures(page, path.join(shotDir, "communities.png"));
    assert.ok(figures.backgroundShare > 0.5, JSON.stringify(figures));
    assert.ok(figures.backgroundLight > 220, JSON.stringify(figures));
    assert.ok(figures.hues >= 4, `community colours: ${JSON.stringify(figures)}`);
    assert.ok(figures.dark > 300, `label text: ${JSON.stringify(figures)}`);

    // Search: any part of the name, without regard to accents or case.
    for (const [typed, first] of [["zoe", "Zoë Ångström"], ["ANGSTR", "Zoë Ångström"],
      ["élo", "Élodie Marchetti"], ["andric", "Ivo Andrić"], ["  ibanez ", "Paula Ibáñez"]]) {
      await page.fill("#search", typed);
      assert.equal(await page.textContent("#results li"), first, typed);
    }
    await page.fill("#search", "nobody of that name");
    assert.equal(await page.locator("#results li").count(), 0);
    await page.fill("#search", "");

    // Hover and click on a node.
    const at = await nodePosition(page, "Mei Tanaka");
    await page.mouse.move(at.x, at.y);
    await page.waitForSelector("#tooltip:not([hidden])");
    const tip = await page.textContent("#tooltip");
    for (const part of ["Mei Tanaka", "publications: 5", "co-authors: 5", "community 1"])
      assert.ok(tip.includes(part), tip);
    await page.mouse.click(at.x, at.y);
    await page.waitForSelector("#details li");
    const listed = await page.locator("#details li .key").allTextContents();
    assert.equal(listed.length, 5, listed.join());
    const dimmed = await page.evaluate(() => {
      const { renderer, data } = window.orvelMap;
      const color = (label) => renderer.getNodeDisplayData(String(data.nodes.label.indexOf(label))).color;
      // Omar is a co-author of Mei; Zeno is not.
      return { neighbour: color("Omar Haddad"), other: color("Zeno Pahl") };
    });
    assert.notEqual(dimmed.neighbour, dimmed.other);

    // The year range: only edges of publications in it stay.
    const visibleEdges = () => page.evaluate(() => {
      const { renderer, data } = window.orvelMap;
      return data.edges.s.map((_, k) => k).filter((k) => renderer.getEdgeDisplayData(String(k)).visibility !== "hidden")
        .map((k) => data.edges.y.slice(data.edges.yo[k], data.edges.yo[k + 1]));
    });
    const all = (await visibleEdges()).length;
    await page.fill("#year-from", "2012");
    await page.fill("#year-to", "2013");
    const kept = await visibleEdges();
    assert.ok(kept.length > 0 && kept.length < all, `${kept.length} of ${all}`);
    for (const years of kept) assert.ok(years.some((y) => y >= 2012 && y <= 2013), years.join());

    // The legend switches a community off and on.
    const hidden = () => page.evaluate(() => {
      const { renderer, data } = window.orvelMap;
      return data.nodes.com.filter((_, i) => renderer.getNodeDisplayData(String(i)).visibility === "hidden");
    });
    await page.uncheck('#legend input[data-community="2"]');
    assert.deepEqual(await hidden(), [2, 2, 2, 2]);
    await page.check('#legend input[data-community="2"]');
    assert.deepEqual(await hidden(), []);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a publication is listed with its key, type and year, or with its title", async () => {
  for (const [file, expected] of [
    ["lab", ["publications: 5", "co-authors: 9", "Okafor2019", "article 2019"]],
    // Publications are nodes here: the co-authors are found through them.
    ["lab-both", ["publications: 5", "co-authors: 9", "Okafor2019",
      "Author Name Disambiguation with Graph Neural Networks"]],
  ]) {
    const { page, errors, close } = await open(file);
    try {
      await page.fill("#search", "chloe dufresne");
      await page.press("#search", "Enter");
      await page.waitForSelector("#details li");
      const text = await page.textContent("#details");
      assert.ok(text.startsWith("Chloé Dufresne"), text);
      for (const part of expected) assert.ok(text.includes(part), `${file}: ${part} in ${text}`);
      await screenshotFigures(page, path.join(shotDir, file + ".png"));
      assert.deepEqual(errors, [], file);
    } finally {
      await close();
    }
  }
});

test("names with markup stay text", async () => {
  const { page, errors, close } = await open("markup");
  try {
    for (const [typed, found] of [["lovelace", 'Ada <Lovelace> & "Byron"'],
      ["alert", "</script><script>alert(1)</script>"], ["comment", "<!--<script> Comment"],
      ["francois", "Fran\u00e7ois Latin-1"]]) {
      await page.fill("#search", typed);
      assert.equal(await page.textContent("#results li"), found, typed);
    }
    await page.press("#search", "Enter");
    assert.equal(await page.locator("#details script").count(), 0);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
