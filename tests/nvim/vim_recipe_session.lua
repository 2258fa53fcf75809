-- Headless Neovim with the README's Vim configuration already sourced:
-- opens TAVLO_MODULE, re-indents it with gggqG and writes the buffer's
-- lines and the quickfix list to the file TAVLO_RESULT.
local lines = {}
local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('TAVLO_MODULE')))
  vim.cmd('normal! gggqG')
  for _, line in ipairs(vim.api.nvim_buf_get_lines(0, 0, -1, false)) do
    table.insert(lines, 'buffer ' .. line)
  end
  for _, item in ipairs(vim.fn.getqflist()) do
    local name = vim.fn.fnamemodify(vim.fn.bufname(item.bufnr), ':t')
    table.insert(lines, string.format('quickfix %d %s %d %s', item.valid, name, item.lnum, item.text))
  end
end)
if not ok then
  table.insert(lines, 'error ' .. tostring(err))
end
vim.fn.writefile(lines, os.getenv('TAVLO_RESULT'))
vim.cmd('qa!')
