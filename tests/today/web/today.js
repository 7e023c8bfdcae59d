// Today's first screenful, from the same two replies the app asks for: who the learner is
// and the day's home. Opened as today.html#origin=<loopback origin>&token=<bearer token>;
// once the plan is painted it writes "plan_painted_epoch_ms=<ms>" to the console.
'use strict';

const args = new URLSearchParams(location.hash.slice(1));
const origin = args.get('origin');
const token = args.get('token');

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function get(path) {
  return fetch(origin + path, {headers: {authorization: 'Bearer ' + token}}).then(r => {
    if (!r.ok) throw new Error(path + ': ' + r.status);
    return r.json();
  });
}

function niceDate(value) {
  if (!value) return '';
  const d = new Date(value + 'T00:00:00');
  if (isNaN(d)) return '';
  return d.toLocaleDateString('en', {month: 'short', day: 'numeric'});
}

function stepRow(step, current) {
  const row = el('div', 'step' + (step.done ? ' done' : '') + (current ? ' current' : ''));
  row.append(el('div', 'tile', step.emoji || '✨'));
  const texts = el('div', 'texts');
  texts.append(el('div', 'title', step.title || ''), el('div', 'sub', step.sub || ''));
  row.append(texts);
  if (step.done) row.append(el('span', 'check', '✓'));
  else if (current) row.append(el('span', 'go', 'Go'));
  return row;
}

function planCard(home, evening) {
  const steps = Array.isArray(home.steps) ? home.steps : [];
  const minutes = steps.reduce((sum, s) => sum + (Number(s.minutes) || 0), 0);
  const done = steps.filter(s => s.done).length;
  const current = steps.findIndex(s => !s.done);
  const card = el('section', 'card');
  card.id = 'planCard';
  const head = el('div', 'head');
  const label = el('span', 'label', (evening ? 'Tonight' : 'Today') + ' · ' + minutes + ' min');
  // The plan's first text carries the element timing: its paint is the one measured.
  label.setAttribute('elementtiming', 'plan');
  head.append(label);
  if (steps.length) head.append(el('span', 'count', done + ' of ' + steps.length + ' done'));
  card.append(head);
  if (!steps.length) card.append(el('p', 'sub', 'Nothing planned yet. Take a walk through the town and say bonjour.'));
  const list = el('div', 'steps');
  steps.forEach((s, i) => list.append(stepRow(s, i === current)));
  card.append(list);
  if (steps.length && done === steps.length) card.append(el('p', 'count', 'Bravo ! Everything for today is done. 🎉'));
  return card;
}

function readinessCard(readiness, user) {
  const card = el('section', 'card night');
  const row = el('div', 'ready');
  const texts = el('div', 'texts');
  const date = niceDate(readiness.predicted_date);
  const goal = readiness.target_nclc ?? user.target_nclc ?? 7;
  texts.append(el('div', 'label', 'Your exam date'),
    el('div', 'title', date ? 'NCLC ' + goal + ' · ' + date : 'Practise a little to get your date'),
    el('div', 'line', (date ? 'Keep going and it moves closer' : 'Your goal: NCLC ' + goal) + ' · see details →'));
  const percent = Math.round(Number(readiness.percent) || 0);
  const ring = el('div', 'ring');
  ring.style.background = 'conic-gradient(#ffc247 ' + percent + '%, rgba(255,255,255,.14) 0)';
  ring.append(el('span', '', percent + '%'));
  row.append(texts, ring);
  card.append(row);
  return card;
}

function noteCard(note) {
  const card = el('section', 'card');
  const row = el('div', 'note');
  row.append(el('div', 'tile', note.emoji || '💬'));
  const texts = el('div', 'texts');
  const who = el('div', 'who');
  who.append(el('b', '', (note.from || '') + ' · '), el('span', '', note.role || ''));
  texts.append(el('div', 'label', 'Voice note'), who);
  row.append(texts, el('div', 'play', '▶'));
  card.append(row, el('div', 'invite', 'Tap to listen. Can you catch what ' + (note.from || 'your neighbour') + ' says?'));
  return card;
}

function report(epochMs) {
  if (report.done) return;
  report.done = true;
  console.log('plan_painted_epoch_ms=' + Math.round(epochMs));
}

// The plan's paint as the browser reports it, or, where element timing is missing, the
// frame after the one that drew it.
new PerformanceObserver(list => {
  for (const e of list.getEntries())
    if (e.identifier === 'plan' && e.renderTime) report(performance.timeOrigin + e.renderTime);
}).observe({type: 'element', buffered: true});

Promise.all([get('/api/me'), get('/api/home')]).then(([me, home]) => {
  const user = me.user || me;
  const evening = new Date().getHours() >= 18;
  const name = user.name && user.name !== 'Learner' ? ', ' + user.name : ' !';
  document.getElementById('greeting').textContent = (evening ? 'Bonsoir' : 'Bonjour') + name;
  document.getElementById('day').textContent = evening ? '🌙 A quiet evening in Parlemontier' : '🍁 A fresh day in Parlemontier';
  document.getElementById('streak').textContent = '🔥 ' + (Number(user.streak) || 0);
  const cards = document.getElementById('cards');
  cards.append(planCard(home, evening));
  if (home.readiness && typeof home.readiness === 'object') cards.append(readinessCard(home.readiness, user));
  if (home.note && typeof home.note === 'object') cards.append(noteCard(home.note));
  requestAnimationFrame(() => setTimeout(() => {
    if (!PerformanceObserver.supportedEntryTypes.includes('element')) report(performance.timeOrigin + performance.now());
  }, 0));
}).catch(e => console.log('plan_failed=' + e.message));
