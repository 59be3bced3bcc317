import { describe, expect, it } from 'vitest';
import {
  formatClock,
  formatClockSpoken,
  formatDuration,
  formatDurationLong,
  formatDurationShort,
  formatSize,
  presetEmoji,
  REST_EMOJI,
} from '.';

describe('formatClock', () => {
  it.each([
    [0, '00:00'],
    [59, '00:59'],
    [299, '04:59'],
    [1500, '25:00'],
    [1800, '30:00'],
    [3599, '59:59'],
    [3600, '00:00'],
    [3661, '01:01'],
  ])('%i seconds read %s', (seconds, text) => {
    expect(formatClock(seconds)).toBe(text);
  });
});

describe('formatClockSpoken', () => {
  it.each([
    [750, '12 minutes 30 seconds'],
    [61, '1 minute 1 second'],
    [60, '1 minute'],
    [59, '59 seconds'],
    [1, '1 second'],
    [0, '0 seconds'],
    // The hour does not wrap as it does on the clock face.
    [3600, '60 minutes'],
    [3599, '59 minutes 59 seconds'],
  ])('%i seconds are said "%s"', (seconds, text) => {
    expect(formatClockSpoken(seconds)).toBe(text);
  });
});

describe('durations of whole minutes', () => {
  it.each([
    [0, '0s', '0s'],
    [5, '5m', '5 minutes'],
    [45, '45m', '45 minutes'],
    [60, '1h', '1 hour'],
    [85, '1h', '1 hour'],
    [89, '1h', '1 hour'],
    [90, '2h', '2 hours'],
    [150, '3h', '3 hours'],
    [1410, '24h', '24 hours'],
    [1440, '1d', '1 day'],
    [2160, '2d', '2 days'],
  ])('%i minutes read %s and %s', (minutes, short, long) => {
    expect(formatDurationShort(minutes * 60)).toBe(short);
    expect(formatDurationLong(minutes * 60)).toBe(long);
  });
});

describe('durations below and at unit boundaries', () => {
  it.each([
    [1, '1s', '1 second'],
    [59, '59s', '59 seconds'],
    [60, '1m', '1 minute'],
    [90, '2m', '2 minutes'],
    [3599, '60m', '60 minutes'],
    [5340, '1h', '1 hour'],
    [5400, '2h', '2 hours'],
    [86400, '1d', '1 day'],
  ])('%i seconds read %s and %s', (seconds, short, long) => {
    expect(formatDurationShort(seconds)).toBe(short);
    expect(formatDurationLong(seconds)).toBe(long);
  });

  it('rounds halves up in both forms', () => {
    expect(formatDuration(2.5 * 60_000, 'short')).toBe('3m');
    expect(formatDuration(1.5 * 3_600_000, 'long')).toBe('2 hours');
  });
});

describe('presetEmoji', () => {
  it.each([
    [5, '\u{1F634}'],
    [15, '\u{1F680}'],
    [30, '\u{1F3AF}'],
    [60, '\u{1F9D8}'],
    [45, '\u{1F914}'],
    [0, '\u{1F914}'],
  ])('%i minutes show %s', (minutes, emoji) => {
    expect(presetEmoji(minutes)).toBe(emoji);
  });

  it('the rest cup is U+2615 U+FE0F', () => {
    expect([...REST_EMOJI].map((c) => c.codePointAt(0))).toEqual([0x2615, 0xfe0f]);
  });
});

describe('formatSize', () => {
  it.each([
    [0, '0 KB'],
    [400, '0 KB'],
    [512_000, '512 KB'],
    [999_499, '999 KB'],
    [1_000_000, '1.0 MB'],
    [6_450_000, '6.5 MB'],
    [268_435_456, '268 MB'],
  ])('%i bytes read "%s"', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});
