// Checks of the GEO.### converter. Run: node --test tools/
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {buildGazetteer, encodeCp437, formatLatitude, formatLine, formatLongitude, transliterate,} from './make-gazetteer.mjs';

const CRLF = '\r\n';
const cp437 = (text) => encodeCp437(text).toString('latin1');

// Lines as code page 437 bytes in a latin1 string; compare with cp437().
function linesOf(bytes) {
  const text = bytes.toString('latin1');
  assert.ok(text.endsWith(CRLF), 'the last line ends in CR LF');
  return text.slice(0, -CRLF.length).split(CRLF);
}

test('coordinates round to whole minutes', () => {
  const cases = [
    [formatLatitude, 50.73438, '50°44\' N'],
    [formatLongitude, 7.09549, '  7°06\' E'],
    [formatLatitude, 50.9999, '51°00\' N'],  // 59.994' carries into the degree
    [formatLongitude, 12.99175, ' 13°00\' E'],
    [formatLatitude, -33.86785, '33°52\' S'],
    [formatLongitude, -122.41942, '122°25\' W'],
    [formatLongitude, -0.004, '  0°00\' E'],  // rounds to zero: no west
    [formatLatitude, 0, ' 0°00\' N'],
  ];
  for (const [format, value, expected] of cases) {
    assert.equal(format(value), expected, `${format.name}(${value})`);
  }
});

test('a line is the padded name and both coordinates', () => {
  assert.equal(formatLine('Bonn', 50.73438, 7.09549), `Bonn${' '.repeat(36)}50°44' N   7°06' E`);
  const long = 'Universitäts- und Hansestadt Greifswald!';
  assert.equal(formatLine(long, 54, 13), `${long} 54°00' N  13°00' E`);
});

test('code page 437 bytes for the German letters and the degree sign', () => {
  assert.deepEqual(
      [...encodeCp437('äöüÄÖÜß°é')], [0x84, 0x94, 0x81, 0x8e, 0x99, 0x9a, 0xe1, 0xf8, 0x82]);
  assert.equal(encodeCp437('€'), null);
  // Control bytes would cut or end a line in the file.
  assert.equal(encodeCp437('a\rb'), null);
  assert.equal(encodeCp437('a\x1ab'), null);
});

test('transliteration keeps what code page 437 has and reduces the rest', () => {
  const cases = [
    ['Köln', 'Köln'],
    ['Łódź', 'Lódz'],  // ó is in code page 437, ł and ź are not
    ['Győr', 'Gyor'],
    ['Tønder', 'Tönder'],
    ['Œuilly', 'OEuilly'],
    ['St. Peter’s', 'St. Peter\'s'],
    ['Château', 'Château'],
  ];
  for (const [name, expected] of cases) assert.equal(transliterate(name), expected);
  assert.equal(transliterate('東京'), null);
  assert.equal(transliterate('a\u0007b'), null);
});

test('the file: German places only, sorted as in a phone book, once each', () => {
  const places = [
    {name: 'Muhr am See', lat: '49.15', lng: '10.71667', country: 'DE'},
    {name: 'Mühlheim', lat: 50.1, lng: 8.8, country: 'DE'},
    {name: 'Munich', lat: '48.13743', lng: '11.57549', country: 'DE'},
    {name: 'Müden', lat: '52.53', lng: '10.36', country: 'DE'},
    {name: 'Mudau', lat: '49.53', lng: '9.2', country: 'DE'},
    {name: 'Straßberg', lat: '51.6', lng: '11.1', country: 'DE'},
    {name: 'Strassberg', lat: '51.6', lng: '11.1', country: 'DE'},
    {name: 'Stralsund', lat: '54.3', lng: '13.1', country: 'DE'},
    {name: 'Neustadt', lat: '52.26799', lng: '10.52001', country: 'DE'},
    {name: 'Neustadt', lat: '49.35', lng: '8.14', country: 'DE'},
    {name: 'Neustadt', lat: '52.268', lng: '10.52', country: 'DE'},  // same minute
    {name: 'Wien', lat: '48.2', lng: '16.37', country: 'AT'},
    {name: 'Munich', lat: '47.0', lng: '-90.0', countryCode: 'US'},
    {name: '  Bad\tEms ', lat: '50.33', lon: '7.71', countryCode: 'DE'},
    {name: '東京', lat: '50', lng: '10', country: 'DE'},
    {name: 'Nowhere', lat: 'x', lng: '10', country: 'DE'},
    {name: 'Pole', lat: '91', lng: '10', country: 'DE'},
    {name: '', lat: '50', lng: '10', country: 'DE'},
    null,
  ];
  const {bytes, stats} = buildGazetteer(places);
  const names = linesOf(bytes).map((l) => l.slice(0, 40).trimEnd());
  assert.deepEqual(names, [
    'Bad Ems',
    'Mudau',
    'Müden',
    'Mühlheim',
    'Muhr am See',
    'München',
    'Neustadt',
    'Neustadt',
    'Stralsund',
    'Strassberg',
    'Straßberg',
  ].map(cp437));
  // Equal names are ordered by position; the repeated Neustadt is dropped.
  assert.equal(linesOf(bytes)[6].slice(40), cp437('49°21\' N   8°08\' E'));
  assert.equal(stats.duplicates, 1);
  assert.equal(stats.unencodable, 1);
  assert.equal(stats.invalid, 4);
  assert.equal(stats.renamed, 1);
  assert.equal(stats.written, 11);
});

test('the bytes do not depend on the order of the input', () => {
  const places = [];
  for (let i = 0; i < 50; i++) {
    places.push(
        {name: `Ort ${i % 7} ${'äöü'[i % 3]}`, lat: 47 + i / 10, lng: 6 + i / 7, country: 'DE'});
  }
  const reversed = [...places].reverse();
  const shuffled = places.filter((_, i) => i % 2).concat(places.filter((_, i) => !(i % 2)));
  const expected = buildGazetteer(places).bytes;
  assert.deepEqual(buildGazetteer(reversed).bytes, expected);
  assert.deepEqual(buildGazetteer(shuffled).bytes, expected);
});
