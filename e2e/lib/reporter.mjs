// Prints one line per finished test, the failures in full, and a closing
// "N passed, N failed" line that scripts/test reads.
export default async function* reporter(source) {
  let passed = 0;
  let failed = 0;
  for await (const event of source) {
    if (event.type !== 'test:pass' && event.type !== 'test:fail') continue;
    const { name, nesting, details } = event.data;
    const indent = '  '.repeat(nesting);
    const ms = details.duration_ms.toFixed(0);
    if (event.type === 'test:pass') {
      if (details.type !== 'suite') passed += 1;
      yield `${indent}ok ${name} (${ms} ms)\n`;
    } else {
      if (details.type !== 'suite') failed += 1;
      const error = details.error?.cause ?? details.error;
      yield `${indent}FAILED ${name} (${ms} ms)\n${indent}  ${String(error?.stack ?? error).replaceAll('\n', `\n${indent}  `)}\n`;
    }
  }
  yield `${passed} passed, ${failed} failed\n`;
}
