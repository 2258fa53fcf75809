// The formatting, off the page's thread: the engine compiled to
// WebAssembly re-indents the bytes each message brings and answers with
// the bytes the filter would write, the nesting problems and any refusal.
import createTavlo from 'tavlo-wasm';

const DIALECTS = { qb: 0, qb64: 1, fb: 2 };
const STYLES = { classic: 0, modern: 1 };
const KEYWORD_CASES = { keep: 0, upper: 1, lower: 2, mixed: 3 };

const ready = createTavlo();

function bytesAt(module, data, size) {
  return module.HEAPU8.slice(data, data + size);
}

self.onmessage = async (event) => {
  const { id, bytes, settings } = event.data;
  const module = await ready;
  const started = performance.now();
  const source = module._malloc(Math.max(bytes.length, 1));
  module.HEAPU8.set(bytes, source);
  const status = module._tavlo_format(
    source,
    bytes.length,
    DIALECTS[settings.dialect] ?? 0,
    settings.firstTab,
    settings.indent,
    STYLES[settings.style] ?? 0,
    settings.indentStyle === 'tab' ? 1 : 0,
    settings.caseIndent ? 1 : 0,
    settings.labelIndent ? 1 : 0,
    KEYWORD_CASES[settings.keywordCase] ?? 0,
  );
  module._free(source);
  const result = bytesAt(module, module._tavlo_result_data(), module._tavlo_result_size());
  const decoder = new TextDecoder();
  const problems = decoder.decode(bytesAt(module, module._tavlo_problems_data(), module._tavlo_problems_size()));
  const refusal = decoder.decode(bytesAt(module, module._tavlo_refusal_data(), module._tavlo_refusal_size()));
  const milliseconds = performance.now() - started;
  self.postMessage({ id, status, result, problems, refusal, milliseconds }, [result.buffer]);
};
