-- Headless Neovim as a client of `tavlo --lsp`: opens the module, waits for
-- the server's diagnostics, formats the buffer through the server and
-- writes what it saw to the result file. Neovim 0.7 has no vim.lsp.start,
-- so the client is started and attached by hand.
local tavlo = os.getenv('TAVLO_BINARY')
local module = os.getenv('TAVLO_MODULE')
local result = os.getenv('TAVLO_RESULT')

local function run()
  vim.cmd('edit ' .. vim.fn.fnameescape(module))
  local buf = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({
    name = 'tavlo',
    cmd = { tavlo, '--lsp' },
    root_dir = vim.fn.fnamemodify(module, ':h'),
  })
  assert(client, 'the server did not start')
  vim.lsp.buf_attach_client(buf, client)
  local lines = {}
  if not vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 20) then
    error('no diagnostics came')
  end
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(lines, string.format('diagnostic %d %s %s', d.lnum + 1, d.source, d.message))
  end
  if vim.lsp.buf.format then
    vim.lsp.buf.format({ timeout_ms = 20000, async = false })
  else
    vim.lsp.buf.formatting_sync(nil, 20000)
  end
  for _, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    table.insert(lines, 'buffer ' .. line)
  end
  vim.lsp.stop_client(client)
  return lines
end

local ok, lines = pcall(run)
if not ok then lines = { 'error ' .. tostring(lines) } end
vim.fn.writefile(lines, result)
vim.cmd('qa!')
