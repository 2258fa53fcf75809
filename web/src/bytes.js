// A module's bytes as the editor's text and back, without losing a byte:
// UTF-8 when the bytes are valid UTF-8, else CP437 (the code page of DOS
// BASIC modules), where each byte is one character and back again.

const CP437_HIGH =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
  'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

const toByte = new Map();
for (let i = 0; i < 128; i++) toByte.set(String.fromCharCode(i), i);
for (let i = 0; i < 128; i++) toByte.set(CP437_HIGH[i], 128 + i);

/** Decodes `bytes`: { text, encoding } with encoding "utf-8" or "cp437". */
export function decodeModule(bytes) {
  try {
    return { text: new TextDecoder('utf-8', { fatal: true }).decode(bytes), encoding: 'utf-8' };
  } catch {
    return { text: decodeWith(bytes, 'cp437'), encoding: 'cp437' };
  }
}

/** The text of `bytes` in `encoding`. */
export function decodeWith(bytes, encoding) {
  if (encoding === 'utf-8') return new TextDecoder('utf-8').decode(bytes);
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    const part = bytes.subarray(i, i + 8192);
    let chunk = '';
    for (const b of part) chunk += b < 128 ? String.fromCharCode(b) : CP437_HIGH[b - 128];
    text += chunk;
  }
  return text;
}

/** The bytes of `text` in `encoding`; a character CP437 lacks becomes "?". */
export function encodeWith(text, encoding) {
  if (encoding === 'utf-8') return new TextEncoder().encode(text);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const b = toByte.get(text[i]);
    bytes[i] = b === undefined ? 0x3f : b;
  }
  return bytes;
}

/** "crlf" when the first line end of `bytes` is CR LF, else "lf" (as the reader decides). */
export function lineEndsOf(bytes) {
  for (let i = 0; i < bytes.length; i++) {
    if (bytes[i] === 0x0d) return 'crlf';
    if (bytes[i] === 0x0a) return 'lf';
  }
  return 'crlf';
}
