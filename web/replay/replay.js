// The replay page: time slider and playback, events, vessels, the focus vessel's HUD and chart,
// and the 3-D view, all read from the record embedded in the page.
import 'uplot/dist/uPlot.min.css';
import { readRecord, currentEvent, hudAt } from './record.js';
import { Chart } from './chart.js';
import { View } from './view.js';

const $ = (id) => document.getElementById(id);

function formatTime(t) {
  return `${t.toFixed(1)} s`;
}

async function main() {
  const record = readRecord(document);
  const view = new View($('view'));
  const chart = new Chart($('chart'));
  await view.load(record);

  const state = { t: record.start, playing: false, speed: 1, focus: null };
  const slider = $('time');
  slider.min = record.start;
  slider.max = record.end;
  slider.step = 'any';

  // Events: the timeline's own texts; a click seeks to the event.
  const eventItems = record.events.map((e, i) => {
    const li = document.createElement('li');
    li.textContent = `${formatTime(e.t)}  ${e.vessel ? e.vessel + ': ' : ''}${e.text}`;
    li.dataset.index = i;
    li.addEventListener('click', () => seek(e.t, i));
    $('events').appendChild(li);
    return li;
  });

  // Vessels: choosing one makes it the focus.
  for (const v of record.vessels) {
    const option = document.createElement('option');
    option.value = v.name;
    option.textContent = `${v.name} (${v.class})`;
    $('vessels').appendChild(option);
  }
  $('vessels').addEventListener('change', () => setFocus($('vessels').value));

  function vesselByName(name) {
    return record.vessels.find((v) => v.name === name);
  }

  function setFocus(name) {
    const v = vesselByName(name) || record.vessels[0];
    state.focus = v;
    $('vessels').value = v.name;
    view.setTime(state.t);
    view.focus(v.name, v.size, v.body);
    layout();
    chart.show(v, $('chart').clientWidth, 220, record);
    update();
  }

  function drawHud() {
    const hud = $('hud');
    hud.replaceChildren();
    const v = state.focus;
    if (!v || state.t < v.created) return;
    const sx = hud.clientWidth / record.hudSize[0];
    const sy = hud.clientHeight / record.hudSize[1];
    hud.style.fontSize = `${Math.max(9, 16 * sy).toFixed(1)}px`;
    for (const row of hudAt(v, state.t)) {
      const span = document.createElement('span');
      span.className = 'hud-row';
      span.textContent = row.text;
      span.style.left = `${row.x * sx}px`;
      span.style.top = `${row.y * sy}px`;
      span.style.color = row.colour;
      hud.appendChild(span);
    }
  }

  let highlighted = -1;
  let pinned = -1; // the event last clicked, highlighted while the time stays at it
  function update() {
    slider.value = state.t;
    $('clock').textContent = formatTime(state.t);
    view.setTime(state.t);
    chart.setTime(state.t);
    const e = pinned >= 0 ? pinned : currentEvent(record, state.t);
    if (e !== highlighted) {
      if (highlighted >= 0) eventItems[highlighted].classList.remove('current');
      if (e >= 0) {
        eventItems[e].classList.add('current');
        eventItems[e].scrollIntoView({ block: 'nearest' });
      }
      highlighted = e;
    }
    drawHud();
    view.render();
  }

  function seek(t, eventIndex = -1) {
    pinned = eventIndex;
    state.t = Math.min(Math.max(t, record.start), record.end);
    update();
  }

  function layout() {
    const box = $('view-box');
    view.resize(box.clientWidth, box.clientHeight);
  }

  slider.addEventListener('input', () => seek(Number(slider.value)));
  $('play').addEventListener('click', () => {
    state.playing = !state.playing;
    $('play').textContent = state.playing ? 'Pause' : 'Play';
    last = performance.now();
  });
  $('speed').addEventListener('change', () => (state.speed = Number($('speed').value)));
  // The chart over the vessel's moving time, or over the whole run.
  $('whole-run').addEventListener('change', () => {
    chart.wholeRun = $('whole-run').checked;
    if (state.focus) chart.show(state.focus, $('chart').clientWidth, 220, record);
    update();
  });
  window.addEventListener('resize', () => {
    layout();
    if (state.focus) chart.show(state.focus, $('chart').clientWidth, 220, record);
    update();
  });

  let last = performance.now();
  function tick(now) {
    const wall = (now - last) / 1000;
    last = now;
    if (state.playing) {
      seek(state.t + wall * state.speed);
      if (state.t >= record.end) $('play').click();
    } else {
      view.render();
    }
    requestAnimationFrame(tick);
  }

  setFocus(record.focus);
  requestAnimationFrame(tick);
  // For tests and scripts: seek and focus from outside, and a sign that the page is ready.
  window.replay = { seek, setFocus, state, record, view, chart };
  document.body.dataset.ready = 'true';
}

main().catch((error) => {
  console.error(error);
  document.body.dataset.ready = 'error';
  $('error').textContent = `This replay could not be shown: ${error.message}`;
});
