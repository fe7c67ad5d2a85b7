// The behaviour of orvel's map page: builds a graphology graph from the data the exporter wrote
// (every size, colour, label and rank is computed there; this only draws) and lets sigma.js
// draw it, with hover details, selection, search, a year filter and the legend's toggles.
(function () {
  "use strict";
  const data = JSON.parse(document.getElementById("orvel-map-data").textContent);
  const N = data.nodes, E = data.edges, R = data.records;
  const nodeCount = N.x.length, edgeCount = E.s.length;
  const colors = data.colors;
  const RING = data.ringColor;
  const DIM = "#e4e4e0";

  // Text as search compares it: without accents, in lower case.
  const fold = (s) => s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  const escapeHtml = (s) =>
    String(s).replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);

  // The publications of each node: a slice of data.nodeRecords.
  const recordsOf = (i) => data.nodeRecords.r.slice(data.nodeRecords.o[i], data.nodeRecords.o[i + 1]);

  const graph = new graphology.Graph({ type: "undirected", multi: false, allowSelfLoops: false });
  for (let i = 0; i < nodeCount; ++i) {
    graph.addNode(i, {
      x: N.x[i], y: N.y[i], size: N.r[i], color: colors[N.c[i]], label: N.label[i],
      ringColor: N.ring[i] ? RING : "rgba(0,0,0,0)", rank: N.rank[i], forced: N.forced[i],
      labelSize: N.ls[i],
    });
  }
  const edgeColor = (opacity) => `rgba(90,90,100,${opacity})`;
  for (let k = 0; k < edgeCount; ++k)
    graph.addEdgeWithKey(k, E.s[k], E.t[k], { size: E.width[k], color: edgeColor(E.opacity[k]) });

  // What the reducers read: the selected node and its neighbours, the search match, the
  // communities switched off and the year range.
  const state = {
    selected: null, neighbours: new Set(), match: null, hiddenCommunities: new Set(),
    from: data.years[0], to: data.years[1],
  };
  // A community beyond the palette is switched with the legend's entry of the others (-2).
  const communityHidden = (i) => N.com[i] >= 0 &&
    state.hiddenCommunities.has(N.com[i] < data.communityColors ? N.com[i] : -2);
  // The weight of edge k in the year range: its publications of those years.
  const weightInRange = (k) => {
    let w = 0;
    for (let j = E.yo[k]; j < E.yo[k + 1]; ++j) {
      const y = E.y[j];
      if (y === 0 || (y >= state.from && y <= state.to)) ++w;
    }
    return w;
  };

  // Sigma draws members of the laboratory with a ring: a layer over the fill that paints the
  // outer band of the disc with the node's "ringColor" (transparent for the others).
  const ringLayer = {
    name: "ring",
    uniforms: [],
    attributes: [{ name: "ringColor", size: 4, type: WebGL2RenderingContext.UNSIGNED_BYTE,
      normalized: true, source: "ringColor" }],
    glsl: "\nvec4 layer_ring(vec4 v_ringColor) {\n" +
      "  float band = 0.22 * context.shapeSize;\n" +
      "  return context.sdf < 0.0 && context.sdf > -band ? v_ringColor : vec4(0.0);\n}\n",
  };

  const SIDES = [null, "right", "left", "above", "below"];
  let zoomedIn = false;
  const container = document.getElementById("map");
  // sigma draws with WebGL 2: without it, say so rather than leave the page blank.
  if (!document.createElement("canvas").getContext("webgl2")) {
    container.textContent = "This browser cannot draw the map: it needs WebGL 2.";
    container.className = "message";
    return;
  }
  const renderer = new Sigma.Sigma(graph, container, {
    primitives: {
      nodes: {
        variables: { ringColor: { type: "color", default: "rgba(0,0,0,0)" } },
        layers: [Sigma.rendering.layerFill(), ringLayer],
      },
    },
    styles: {
      nodes: { ...Sigma.DEFAULT_STYLES.nodes, ringColor: { attribute: "ringColor" } },
      edges: Sigma.DEFAULT_STYLES.edges,
    },
    settings: {
      labelDensity: 0.6, labelGridCellSize: 90, labelRenderedSizeThreshold: 5,
      // A large map moves faster without its edges and labels, which come back when it stops.
      hideEdgesOnMove: edgeCount > 5000, hideLabelsOnMove: nodeCount > 20000, stagePadding: 30,
      // The first view shows the map as the exporter placed it, labels included.
      autoRescaleContent: "nodes",
    },
    nodeReducer: (key, display, attrs) => {
      const i = +key;
      const out = {};
      if (communityHidden(i)) return { visibility: "hidden" };
      // The labels placed by the exporter stand where it placed them; the others appear
      // once the view is zoomed in, by sigma's label density.
      if (attrs.forced) {
        out.labelVisibility = "visible";
        out.labelPosition = SIDES[attrs.forced];
      } else if (!zoomedIn) {
        out.labelVisibility = "hidden";
      }
      out.labelSize = attrs.labelSize;
      out.zIndex = nodeCount - attrs.rank;
      const focus = state.selected !== null ? state.selected : state.match;
      if (focus !== null && i !== focus && !state.neighbours.has(i)) {
        out.color = DIM;
        out.ringColor = "rgba(0,0,0,0)";
        out.label = null;
      } else if (focus !== null) {
        // The focus is always named; its neighbours as sigma's label density lets them.
        out.labelVisibility = i === focus ? "visible" : attrs.forced ? "visible" : "auto";
        out.zIndex = nodeCount + 1;
      }
      return out;
    },
    edgeReducer: (key, display) => {
      const k = +key;
      const s = E.s[k], t = E.t[k];
      if (communityHidden(s) || communityHidden(t)) return { visibility: "hidden" };
      const w = weightInRange(k);
      if (w === 0) return { visibility: "hidden" };
      const out = {};
      // Fewer joint publications in the range: a thinner line.
      if (w !== E.w[k]) out.size = Math.max(0.5, E.width[k] * Math.sqrt(w / E.w[k]));
      if (state.selected !== null && s !== state.selected && t !== state.selected)
        out.color = "rgba(200,200,200,0.15)";
      else if (state.selected !== null) out.color = "rgba(40,40,60,0.8)";
      return out;
    },
  });
  renderer.getCamera().on("updated", (camera) => {
    if (zoomedIn !== camera.ratio < 0.7) {
      zoomedIn = camera.ratio < 0.7;
      renderer.refresh({ skipIndexation: true });
    }
  });
  window.orvelMap = { renderer, graph, data, state };

  // Neighbours: through the drawn edges and through shared publications.
  let membersOfRecord = null;
  const neighboursOf = (i) => {
    const found = new Set(graph.neighbors(i).map(Number));
    if (!membersOfRecord) {
      membersOfRecord = new Map();
      for (let n = 0; n < nodeCount; ++n)
        for (const r of recordsOf(n)) {
          if (!membersOfRecord.has(r)) membersOfRecord.set(r, []);
          membersOfRecord.get(r).push(n);
        }
    }
    for (const r of recordsOf(i)) for (const n of membersOfRecord.get(r) || []) if (n !== i) found.add(n);
    if (R.node) for (const r of recordsOf(i)) if (R.node[r] >= 0) found.add(R.node[r]);
    return found;
  };

  const describe = (i) => {
    const parts = [`<b>${escapeHtml(N.label[i])}</b>`];
    parts.push(`${data.weight}: ${N.w[i]}`);
    parts.push(`${data.coauthors}: ${N.co[i]}`);
    if (N.com[i] >= 0) parts.push(`community ${N.com[i]}`);
    if (N.ring[i]) parts.push("member of the laboratory");
    return parts.join("<br>");
  };

  // Hover: the node's name, publications, co-authors and community, next to the pointer.
  const tooltip = document.getElementById("tooltip");
  renderer.on("enterNode", ({ node }) => {
    tooltip.innerHTML = describe(+node);
    tooltip.hidden = false;
  });
  renderer.on("leaveNode", () => { tooltip.hidden = true; });
  container.addEventListener("mousemove", (event) => {
    tooltip.style.left = `${event.clientX + 14}px`;
    tooltip.style.top = `${event.clientY + 14}px`;
  });

  // Selection: the neighbours are highlighted and the publications listed.
  const details = document.getElementById("details");
  const select = (i) => {
    state.selected = i;
    state.neighbours = i === null ? new Set() : neighboursOf(i);
    if (i === null) {
      details.innerHTML = "";
    } else {
      // The publications by year, then key.
      const list = recordsOf(i).sort((a, b) => R.year[a] - R.year[b] || (R.key[a] < R.key[b] ? -1 : 1));
      const items = list.map((r) => {
        const year = R.year[r] ? ` ${R.year[r]}` : "";
        const title = R.title && R.title[r] ? `<br>${escapeHtml(R.title[r])}` : "";
        return `<li><span class="key">${escapeHtml(R.key[r])}</span> ` +
          `<span class="meta">${escapeHtml(R.type[r])}${year}</span>${title}</li>`;
      });
      details.innerHTML = `<h2>${describe(i)}</h2>` +
        (items.length ? `<ul>${items.join("")}</ul>` : "");
    }
    renderer.refresh({ skipIndexation: true });
  };
  renderer.on("clickNode", ({ node }) => select(+node));
  renderer.on("clickStage", () => select(null));
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && state.selected !== null) select(null);
  });

  const focusOn = (i) => {
    const position = renderer.getNodeDisplayData(i);
    // Closer on a larger map, where a node's neighbourhood is a smaller part of the whole.
    const camera = renderer.getCamera();
    const ratio = Math.max(0.03, Math.min(camera.ratio, 8 / Math.sqrt(nodeCount)));
    if (position) camera.animate({ x: position.x, y: position.y, ratio }, { duration: 400 });
  };

  // Search: every author whose name holds the typed text, accents and case aside, the most
  // important first.
  const folded = N.label.map((l) => fold(l || ""));
  const search = document.getElementById("search");
  const results = document.getElementById("results");
  const runSearch = () => {
    const text = fold(search.value.trim());
    results.innerHTML = "";
    state.match = null;
    if (text) {
      const found = [];
      for (let i = 0; i < nodeCount; ++i) if (folded[i].includes(text)) found.push(i);
      found.sort((a, b) => N.rank[a] - N.rank[b]);
      for (const i of found.slice(0, 12)) {
        const li = document.createElement("li");
        li.textContent = N.label[i];
        li.dataset.node = i;
        li.addEventListener("click", () => { select(i); focusOn(i); });
        results.appendChild(li);
      }
      if (found.length > 12) {
        const li = document.createElement("li");
        li.textContent = `… ${found.length - 12} more`;
        results.appendChild(li);
      }
      if (found.length) state.match = found[0];
    }
    renderer.refresh({ skipIndexation: true });
  };
  search.addEventListener("input", runSearch);
  search.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && state.match !== null) { select(state.match); focusOn(state.match); }
  });

  // The year range of the edges.
  const from = document.getElementById("year-from"), to = document.getElementById("year-to");
  if (data.years[0]) {
    for (const input of [from, to]) { input.min = data.years[0]; input.max = data.years[1]; }
    from.value = data.years[0];
    to.value = data.years[1];
    const update = () => {
      state.from = +from.value || data.years[0];
      state.to = +to.value || data.years[1];
      renderer.refresh({ skipIndexation: true });
    };
    from.addEventListener("input", update);
    to.addEventListener("input", update);
  } else {
    document.getElementById("years").hidden = true;
  }

  // The title, the counts and the legend with a switch for each community.
  document.getElementById("title").textContent = data.title;
  const L = data.legend;
  document.getElementById("counts").textContent = L.counts;
  const legend = document.getElementById("legend");
  const parts = [];
  if (L.size) parts.push(`<p>${escapeHtml(L.size)}</p>`);
  if (L.communities && L.communities.length) {
    parts.push("<h2>Communities</h2>");
    for (const c of L.communities) {
      const swatch = `<span class="swatch" style="background:${colors[c.color]}"></span>`;
      const value = ` data-community="${c.id}"`;
      parts.push(`<label><input type="checkbox" checked${value}>${swatch}` +
        `${escapeHtml(c.label)}</label>`);
    }
  }
  if (L.years) {
    const stops = L.years.colors.join(", ");
    parts.push(`<h2>Mean year</h2><div class="scale" style="background:linear-gradient(to right, ${stops})"></div>` +
      `<p>${L.years.first} – ${L.years.last}</p>`);
  }
  if (L.ring) {
    parts.push(`<label><span class="swatch ring" style="border-color:${RING}"></span>` +
      `${escapeHtml(L.ring)}</label>`);
  }
  if (L.notes) for (const note of L.notes) parts.push(`<p>${escapeHtml(note)}</p>`);
  legend.innerHTML = parts.join("");
  legend.addEventListener("change", (event) => {
    const id = event.target.dataset.community;
    if (id === undefined) return;
    if (event.target.checked) state.hiddenCommunities.delete(+id);
    else state.hiddenCommunities.add(+id);
    renderer.refresh({ skipIndexation: true });
  });
})();
