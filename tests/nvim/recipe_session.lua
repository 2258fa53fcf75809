-- Headless Neovim with the README's configuration already run: visits each
-- file of TAVLO_VISITS ("NAME" or "NAME:FILETYPE", parted by ";"; a "!"
-- before a name that no client should serve: it is given a second), sets
-- the filetype when one is given, waits for the tavlo client to be ready
-- and then writes the buffer (format on save). Writes, for each file, its
-- name, its filetype and whether a tavlo client served it, then how many
-- tavlo clients were started, to the file TAVLO_RESULT.
local result = os.getenv('TAVLO_RESULT')
local lines = {}
local clients = {}

local function clients_of(buf)
  if vim.lsp.get_clients then
    return vim.lsp.get_clients({ bufnr = buf })
  end
  return vim.tbl_values(vim.lsp.buf_get_clients(buf))
end

local function visit(name, filetype, patience)
  vim.cmd('edit ' .. vim.fn.fnameescape(name))
  local buf = vim.api.nvim_get_current_buf()
  if filetype ~= '' then
    vim.cmd('setlocal filetype=' .. filetype)
  end
  local served = vim.wait(patience, function()
    for _, client in ipairs(clients_of(buf)) do
      if client.name == 'tavlo' and client.initialized then
        clients[client.id] = true
        return true
      end
    end
    return false
  end, 20)
  vim.cmd('write')
  table.insert(lines, string.format('%s %s %s', name, vim.bo[buf].filetype, served and 'served' or 'alone'))
end

local ok, err = pcall(function()
  for word in os.getenv('TAVLO_VISITS'):gmatch('[^;]+') do
    local alone, name, filetype = word:match('^(!?)([^:]*):?(.*)$')
    visit(name, filetype, alone == '!' and 1000 or 20000)
  end
end)
if not ok then
  table.insert(lines, 'error ' .. tostring(err))
end
table.insert(lines, 'clients ' .. #vim.tbl_keys(clients))
vim.fn.writefile(lines, result)
vim.cmd('qa!')
